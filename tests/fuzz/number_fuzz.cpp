// Fuzz target: readNumber and roundToInt16. The input is the text read; when
// it has 8 bytes or more, its first 8 are also rounded as the bits of a double.
//
// Invariants: only errors 6 and 13 escape readNumber and only 6 roundToInt16;
// a plain decimal number (sign, at most 18 digits, a point, an exponent, and
// nothing else) whose value lies well inside the range of doubles reads as the
// C library reads it in extended precision, rounded to double (where long
// double is the x87 extended type); roundToInt16
// fails exactly outside -32768.5 to 32767.5, and otherwise gives the nearest
// integer, the even one on a tie; blanks, tabs, LFs and CRs inside a decimal
// number change nothing.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "console/number.h"
#include "console/run_error.h"
#include "fuzz_check.h"

namespace dudi::fuzz {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text in the C library's spelling when it is a plain decimal number of at
// most 255 characters, with at most 18 significant digits and an exponent of
// at most three digits.
std::optional<std::string> plainDecimal(std::string_view text) {
    if (text.size() > 255) {
        return std::nullopt;  // only the first 255 characters are looked at
    }
    std::string spelled;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        spelled += text[i++];
    }
    bool point = false;
    bool significant = false;
    int digits = 0;
    int used = 0;
    for (; i < text.size() && (isDigit(text[i]) || (text[i] == '.' && !point)); ++i) {
        if (text[i] == '.') {
            point = true;
        } else {
            ++digits;
            significant = significant || text[i] != '0';
            used += significant ? 1 : 0;
        }
        spelled += text[i];
    }
    if (digits == 0 || used > 18) {
        return std::nullopt;
    }
    if (i < text.size() && std::string_view("EeDd").find(text[i]) != std::string_view::npos) {
        spelled += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            spelled += text[i++];
        }
        int exponentDigits = 0;
        for (; i < text.size() && isDigit(text[i]); ++i, ++exponentDigits) {
            spelled += text[i];
        }
        if (exponentDigits > 3) {
            return std::nullopt;
        }
        if (exponentDigits == 0) {
            spelled += '0';  // the letter without digits: exponent 0
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    return spelled;
}

// The value of a plain decimal number well inside the range of doubles, in
// extended precision as the C library reads it.
std::optional<long double> plainReference(std::string_view text) {
    constexpr bool kLongDoubleIsX87 = std::numeric_limits<long double>::digits == 64 &&
                                      std::numeric_limits<long double>::max_exponent == 16384;
    if (!kLongDoubleIsX87) {
        return std::nullopt;  // another rounding than the reader's
    }
    const std::optional<std::string> spelled = plainDecimal(text);
    if (!spelled) {
        return std::nullopt;
    }
    errno = 0;
    const long double reference = std::strtold(spelled->c_str(), nullptr);
    const long double magnitude = std::fabs(reference);
    if (errno != 0 || (magnitude != 0 && (magnitude < 1e-300L || magnitude > 1e300L))) {
        return std::nullopt;
    }
    return reference;
}

void checkRounding(double value) {
    const bool fits = value >= -32768.5 && value < 32767.5;
    std::int16_t rounded = 0;
    try {
        rounded = roundToInt16(value);
    } catch (const RunError& error) {
        check(error.kind() == RunErrorKind::Numbered && error.number() == err::Overflow,
              "roundToInt16 raises only 6");
        check(!fits, "roundToInt16 fails only outside -32768.5 to 32767.5");
        return;
    }
    check(fits, "roundToInt16 fails outside -32768.5 to 32767.5");
    const double distance = std::fabs(rounded - value);
    check(distance <= 0.5, "rounded to within one half");
    check(distance < 0.5 || rounded % 2 == 0, "a half goes to the even neighbour");
}

// The value read, or the error raised.
struct Outcome {
    double value = 0;
    int error = 0;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome outcomeOf(std::string_view text) {
    try {
        return Outcome{readNumber(text), 0};
    } catch (const RunError& error) {
        return Outcome{0, error.number()};
    }
}

// A decimal number's text without the blanks, tabs, LFs and CRs inside it,
// which count as absent; none for a radix number or a text longer than the
// 255 characters looked at.
std::optional<std::string> withoutBlanks(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\n");
    if (text.size() > 255 || start == std::string_view::npos || text[start] == '&') {
        return std::nullopt;
    }
    std::string stripped;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            stripped += c;
        }
    }
    if (!stripped.empty() && stripped.front() == '&') {
        return std::nullopt;  // a CR before "&" was part of the text
    }
    return stripped;
}

}  // namespace
}  // namespace dudi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dudi;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<long double> reference = fuzz::plainReference(text);
    try {
        const double value = readNumber(text);
        fuzz::check(std::isfinite(value), "readNumber gives a finite value");
        fuzz::check(!reference || value == static_cast<double>(*reference),
                    "a plain decimal reads as the C library reads it");
        fuzz::checkRounding(value);
    } catch (const RunError& error) {
        fuzz::check(error.kind() == RunErrorKind::Numbered &&
                        (error.number() == err::Overflow || error.number() == err::TypeMismatch),
                    "readNumber raises only 6 and 13");
        fuzz::check(!reference, "a plain decimal inside the range reads without an error");
    }
    if (const std::optional<std::string> stripped = fuzz::withoutBlanks(text)) {
        fuzz::check(fuzz::outcomeOf(*stripped) == fuzz::outcomeOf(text),
                    "blanks inside a decimal number count as absent");
    }
    if (size >= sizeof(double)) {
        double bits = 0;
        std::memcpy(&bits, data, sizeof bits);
        fuzz::checkRounding(bits);
    }
    return 0;
}

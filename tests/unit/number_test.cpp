// readNumber and roundToInt16: the examples, the colour codes of the definition
// file, and a comparison of decimal reading with a long double reference.
#include "console/number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "console/run_error.h"

namespace dudi {
namespace {

// What reading a text gives: its value, or the number of the RunError raised.
struct Outcome {
    double value = 0;
    int error = 0;
};

Outcome read(std::string_view text) {
    try {
        return {readNumber(text), 0};
    } catch (const RunError& e) {
        return {0, e.number()};
    }
}

// A value, or a raised error when `error` is not 0.
struct NumberCase {
    std::string text;
    double value;
    int error;
};

void expectOutcome(const NumberCase& c) {
    SCOPED_TRACE("text " + testing::PrintToString(c.text));
    const Outcome got = read(c.text);
    EXPECT_EQ(got.error, c.error);
    if (c.error == 0) {
        EXPECT_EQ(got.value, c.value);
        EXPECT_EQ(std::signbit(got.value), std::signbit(c.value));
    }
}

constexpr double kMaxDouble = std::numeric_limits<double>::max();
constexpr double kTiniest = std::numeric_limits<double>::denorm_min();

TEST(ReadNumber, DecimalNumbers) {
    const NumberCase cases[] = {
        {"", 0, 0},
        {"  -12.5e1xyz", -125, 0},
        {"1 2", 12, 0},
        {"1.2.3", 1.2, 0},
        {"5E", 5, 0},
        {"0.1D1", 1, 0},
        {"-", 0, 0},
        {"1E309", 0, 6},
        {"!5", 0, 0},
        // Blanks, tabs, LFs and CRs inside; only blanks, tabs and LFs in front of the CR.
        {" \t\n- 1\t2\r.\n5 e +1 x", -125, 0},
        {"\r7", 7, 0},
        {"+5", 5, 0},
        {".5", 0.5, 0},
        {"-.5d-1", -0.05, 0},
        {"1e+2", 100, 0},
        {"1-2", 1, 0},
        {"1,5", 1, 0},
        {"1e-", 1, 0},
        {"1E5E3", 100000, 0},
        {"E5", 0, 0},  // an exponent without digits before it
        {"-0", 0, 0},
        {"0E400", 0, 0},
        {"x1", 0, 0},
        // Leading zeros set the scale only; only 18 significant digits are used, the
        // rest dropped but still placing the point.
        {"0000000000000000000000012", 12, 0},
        {"123456789012345678901234", 1.23456789012345678e23, 0},
        {"0.00000000000000000000012345678901234567891", 1.23456789012345678e-22, 0},
        // 2^53 + 1 is halfway between two doubles: the 19th digit "1" is dropped, so the
        // value ties to the even 2^53; an 18th digit still counts.
        {"9007199254740993.001", 9007199254740992.0, 0},
        {"9007199254740993.01", 9007199254740994.0, 0},
        // The overflow limit, just below the largest double.
        {"1.7976931348623157E308", 0, 6},
        {"-1.7976931348623157E308", 0, 6},
        {"1.79769313486231561E308", kMaxDouble, 0},
        {"1.7976931348623156E308", 1.7976931348623155e308, 0},
        {"1E32767", 0, 6},
        // The exponent is held at 32767 and does not wrap around.
        {"1E4294967297", 0, 6},
        {"1E-4294967297", 0, 0},
        // Too small: the nearest double, down to 0.
        {"3E-324", kTiniest, 0},
        {"-3E-324", -kTiniest, 0},
        {"2E-324", 0, 0},
        {"1E-400", 0, 0},
        {"2.2250738585072014E-308", DBL_MIN, 0},
    };
    for (const auto& c : cases) {
        expectOutcome(c);
    }
}

TEST(ReadNumber, TypeMarks) {
    const NumberCase cases[] = {
        {"12%", 12, 0},
        {"40000&", 40000, 0},
        {"12 %", 12, 0},
        {"-32768%", -32768, 0},
        {"32767%", 32767, 0},
        {"0000000000000000000001%", 1, 0},
        {"-2147483648&", -2147483648.0, 0},
        {"2147483647&", 2147483647.0, 0},
        {"1.5!", 1.5, 0},
        {"1.5#", 1.5, 0},
        {"1E400!", 0, 6},
        {"1.5%", 0, 13},
        {"1.%", 0, 13},
        {"1E1%", 0, 13},
        {"1E%", 0, 13},
        {"40000%", 0, 13},
        {"-32769%", 0, 13},
        {"2147483648&", 0, 13},
        {"1.5&", 0, 13},
        {"1E1&", 0, 13},
        // "&" wants a digit as "%" does (the colour codes are read otherwise).
        {"+&", 0, 13},
        {"-&", 0, 13},
        {".&", 0, 13},
        {"E&", 0, 13},
        {"E5&", 0, 13},
        {"- &", 0, 13},
        {"+&H10", 0, 13},
        {"&", 0, 0},  // a radix number, no mark
        {"%", 0, 13},
        {"%5", 0, 13},
        {"-%", 0, 13},
        {"&%", 0, 13},
        {"&&", 0, 13},
        {"\r&H1", 0, 13},  // a CR is no blank at the start: a decimal number with no digit
    };
    for (const auto& c : cases) {
        expectOutcome(c);
    }
}

TEST(ReadNumber, RadixNumbers) {
    const NumberCase cases[] = {
        {"&H1F", 31, 0},
        {"&h1f", 31, 0},
        {"  &H10", 16, 0},
        {"&HFFFF", -1, 0},
        {"&H8000", -32768, 0},
        {"&H7FFF", 32767, 0},
        {"&H10000", 65536, 0},
        {"&HFFFFFFFF", -1, 0},
        {"&H80000000", -2147483648.0, 0},
        {"&HFFFF&", 65535, 0},
        {"&777", 511, 0},
        {"&O777", 511, 0},
        {"&o17", 15, 0},
        {"&78", 7, 0},
        {"&9", 0, 0},
        {"&8", 0, 0},
        {"&", 0, 0},
        {"&H", 0, 0},
        {"&O", 0, 0},
        {"&HG", 0, 0},
        {"&H+1F", 31, 0},
        {"&H-1", -1, 0},
        {"&H-FFFF", -65535, 0},
        {"&O-7", -7, 0},
        {"&-7", 0, 0},   // no radix letter, so no sign: octal digits from the "-" on
        {"&H 1", 0, 0},  // nothing is skipped inside
        {"&H1F 1", 31, 0},
        // A mark only directly after the digits.
        {"&H1F%", 31, 0},
        {"&HFFFF%", -1, 0},
        {"&H-8000%", -32768, 0},
        {"&H7FFFFFFF&", 2147483647, 0},
        {"&H10000%", 0, 13},
        {"&H-8001%", 0, 13},
        {"&H%", 0, 13},
        {"&H10000 %", 65536, 0},
        {"&HFFFF &", -1, 0},
        {"&H1!", 1, 0},
    };
    for (const auto& c : cases) {
        expectOutcome(c);
    }
}

TEST(ReadNumber, LooksAtTheFirst255CharactersAfterTheLeadingBlanks) {
    const std::string ones254(254, '1');
    const std::string ones255(255, '1');
    const NumberCase cases[] = {
        // The "%" is the 255th character: out of range. As the 256th it is not seen.
        {"   " + ones254 + "%", 0, 13},
        {"   " + ones255 + "%", 1.11111111111111111e254, 0},
        // Blanks inside the number count among the 255.
        {"1" + std::string(253, ' ') + "2", 12, 0},
        {"1" + std::string(254, ' ') + "2", 1, 0},
        {"&H" + std::string(252, '0') + "1", 1, 0},
        {"&H" + std::string(253, '0') + "1", 0, 0},
    };
    for (const auto& c : cases) {
        expectOutcome(c);
    }
}

TEST(RoundToInt16, HalvesGoToEvenAndTheRangeIsChecked) {
    const struct {
        double value;
        int rounded;
        int error;
    } cases[] = {
        {0.5, 0, 0},
        {1.5, 2, 0},
        {2.5, 2, 0},
        {-0.5, 0, 0},
        {-1.5, -2, 0},
        {2.4999999999999996, 2, 0},
        {2.5000000000000004, 3, 0},
        {-2.5000000000000004, -3, 0},
        {32766.5, 32766, 0},
        {32767.49, 32767, 0},
        {32767.5, 0, 6},
        {-32768.5, -32768, 0},
        {-32768.51, 0, 6},
        {40000, 0, 6},
        {1e300, 0, 6},
        {std::numeric_limits<double>::infinity(), 0, 6},
        {std::numeric_limits<double>::quiet_NaN(), 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        try {
            EXPECT_EQ(roundToInt16(c.value), c.rounded);
            EXPECT_EQ(c.error, 0);
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), c.error);
        }
    }
}

// ---- Colour codes: the text between the two "#" of a header line ----

// The colour, or the number of the RunError raised, as the definition reader gets it.
struct Colour {
    int colour = 0;
    int error = 0;
    bool operator==(const Colour&) const = default;
};

Colour colourOf(std::string_view code) {
    try {
        return {roundToInt16(readColourCode(code)), 0};
    } catch (const RunError& e) {
        return {0, e.number()};
    }
}

TEST(ColourCode, RowsOfTheTable) {
    const struct {
        std::string code;
        Colour expected;
    } cases[] = {
        {"", {0, 0}},
        // One digit, alone, beside a blank, tab or LF, or before any non-digit.
        {"5", {5, 0}},
        {" 5", {5, 0}},
        {"\t5", {5, 0}},
        {"\n5", {5, 0}},
        {"5 ", {5, 0}},
        {"5\n", {5, 0}},
        {"5x", {5, 0}},
        {"5.", {5, 0}},
        {"5-", {5, 0}},
        {"5%", {5, 0}},
        {"5&", {5, 0}},
        {"5!", {5, 0}},
        {"5e", {5, 0}},
        {"5D", {5, 0}},
        // Two digits, a sign, a point.
        {"12", {12, 0}},
        {"07", {7, 0}},
        {"99", {99, 0}},
        {"-1", {-1, 0}},
        {"-9", {-9, 0}},
        {"+9", {9, 0}},
        {"-0", {0, 0}},
        {".0", {0, 0}},
        {".5", {0, 0}},
        {".6", {1, 0}},
        {".9", {1, 0}},
        {"&0", {0, 0}},
        {"&7", {7, 0}},
        // No value.
        {"%", {0, 13}},
        {"%5", {0, 13}},
        {"%%", {0, 13}},
        {"%x", {0, 13}},
        {" %", {0, 13}},
        {"\t%", {0, 13}},
        {"\n%", {0, 13}},
        {"+%", {0, 13}},
        {"-%", {0, 13}},
        {".%", {0, 13}},
        {"E%", {0, 13}},
        {"d%", {0, 13}},
        {"&%", {0, 13}},
        {"&&", {0, 13}},
        // Anything else.
        {"ab", {0, 0}},
        {"x%", {0, 0}},
        {"E5", {0, 0}},
        {"D9", {0, 0}},
        {"&H", {0, 0}},
        {"&o", {0, 0}},
        {"&8", {0, 0}},
        {"&9", {0, 0}},
        {"&x", {0, 0}},
        {"&!", {0, 0}},
        {"&-", {0, 0}},
        {"E&", {0, 0}},
        {"-&", {0, 0}},
        {"-", {0, 0}},
        {"+", {0, 0}},
        {".", {0, 0}},
        {" ", {0, 0}},
        {"!", {0, 0}},
        {"!5", {0, 0}},
        {"\n\r", {0, 0}},
        {"\2605", {0, 0}},  // B0h, then "5"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code " + testing::PrintToString(c.code));
        const Colour got = colourOf(c.code);
        EXPECT_EQ(got.colour, c.expected.colour);
        EXPECT_EQ(got.error, c.expected.error);
    }
}

// The table's rows put as rules, for a sweep over every code that a line can hold.
Colour colourByTheTable(std::string_view code) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    if (code.empty()) {
        return {0, 0};
    }
    const char a = code[0];
    if (a == '%') {
        return {0, 13};
    }
    if (code.size() == 1) {
        return {digit(a) ? a - '0' : 0, 0};
    }
    const char b = code[1];
    if (digit(a)) {
        return {digit(b) ? (a - '0') * 10 + (b - '0') : a - '0', 0};
    }
    if (digit(b)) {
        if (blank(a)) {
            return {b - '0', 0};
        }
        if (a == '+' || a == '-') {
            return {a == '-' ? '0' - b : b - '0', 0};
        }
        if (a == '.') {
            return {b <= '5' ? 0 : 1, 0};
        }
        if (a == '&' && b <= '7') {
            return {b - '0', 0};
        }
        return {0, 0};
    }
    if (b == '%' && (blank(a) || std::string_view("+-.EeDd&").find(a) != std::string_view::npos)) {
        return {0, 13};
    }
    if (a == '&' && b == '&') {
        return {0, 13};
    }
    return {0, 0};
}

TEST(ColourCode, EveryCodeOfUpToTwoCharacters) {
    // A line holds any byte but NUL and 1Ah, and a CR only right after an LF; the
    // "#" closes the code.
    auto usable = [](int c) { return c != 0 && c != 0x1A && c != '#'; };
    std::vector<std::string> codes{""};
    for (int a = 1; a < 256; ++a) {
        if (!usable(a) || a == '\r') {
            continue;
        }
        codes.emplace_back(1, static_cast<char>(a));
        for (int b = 1; b < 256; ++b) {
            if (usable(b) && (b != '\r' || a == '\n')) {
                codes.push_back({static_cast<char>(a), static_cast<char>(b)});
            }
        }
    }
    int wrong = 0;
    for (const auto& code : codes) {
        const Colour got = colourOf(code);
        const Colour expected = colourByTheTable(code);
        if (got == expected) {
            continue;
        }
        if (++wrong <= 20) {
            ADD_FAILURE() << "code bytes " << testing::PrintToString(code) << ": colour "
                          << got.colour << " error " << got.error << ", expected colour "
                          << expected.colour << " error " << expected.error;
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << codes.size() << " codes";
}

// ---- Decimal reading against a long double reference ----

// A decimal text and the same number for strtold, with the digits past the 18th
// significant one written as zeros, since those are dropped.
struct GeneratedDecimal {
    std::string text;
    std::string reference;
};

GeneratedDecimal generateDecimal(std::mt19937_64& random) {
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const int digitCount = pick(1, 10) <= 8 ? pick(1, 18) : pick(19, 30);
    const int wholeDigits = pick(0, digitCount);
    const int zerosAfterPoint = wholeDigits == 0 ? pick(0, 4) : 0;
    // The decimal exponent of the first digit, kept well inside the normal range.
    const int firstDigitPlace = pick(0, 1) ? pick(-300, 300) : pick(-30, 30);
    const int exponent = firstDigitPlace - (wholeDigits - 1) + zerosAfterPoint;
    const char* letters[] = {"E", "e", "D", "d"};

    GeneratedDecimal out;
    const std::string sign = pick(0, 2) == 0 ? "-" : (pick(0, 4) == 0 ? "+" : "");
    out.text = sign;
    out.reference = sign;
    auto put = [&out](char text, char reference) {
        out.text += text;
        out.reference += reference;
    };
    if (wholeDigits == 0) {
        put('0', '0');
    }
    for (int i = 0; i < digitCount; ++i) {
        if (i == wholeDigits) {
            put('.', '.');
            for (int z = 0; z < zerosAfterPoint; ++z) {
                put('0', '0');
            }
        }
        const char digit = static_cast<char>('0' + (i == 0 ? pick(1, 9) : pick(0, 9)));
        put(digit, i < 18 ? digit : '0');
    }
    const std::string exponentText = std::to_string(exponent);
    out.text += letters[pick(0, 3)];
    out.text += exponentText;
    out.reference += 'e';
    out.reference += exponentText;
    return out;
}

// 18 significant digits close to halfway between two neighbouring doubles, where a
// long double a few ulps off rounds to the wrong one.
GeneratedDecimal generateNearHalfway(std::mt19937_64& random) {
    const int binaryExponent = std::uniform_int_distribution<int>(-1000, 1000)(random);
    const double fraction = std::uniform_real_distribution<double>(1.0, 2.0)(random);
    const double low = std::ldexp(fraction, binaryExponent);
    const double high = std::nextafter(low, std::numeric_limits<double>::infinity());
    const long double halfway = (static_cast<long double>(low) + high) / 2;  // exact
    char text[40];
    std::snprintf(text, sizeof text, "%.17Le", halfway);
    return {text, text};
}

// Reads every generated text and compares it, bit for bit, with strtold of its
// reference rounded to double.
void expectReferenceValues(GeneratedDecimal (*generate)(std::mt19937_64&), int count) {
    std::mt19937_64 random(20240611);
    std::vector<std::string> mismatches;
    for (int i = 0; i < count; ++i) {
        const GeneratedDecimal d = generate(random);
        const double expected = static_cast<double>(std::strtold(d.reference.c_str(), nullptr));
        const Outcome got = read(d.text);
        if (got.error != 0 ||
            std::bit_cast<std::uint64_t>(got.value) != std::bit_cast<std::uint64_t>(expected)) {
            mismatches.push_back(d.text);
        }
    }
    std::string shown;
    for (std::size_t i = 0; i < mismatches.size() && i < 10; ++i) {
        shown += " " + mismatches[i];
    }
    EXPECT_TRUE(mismatches.empty())
        << mismatches.size() << " of " << count << " differ, for instance:" << shown;
}

TEST(ReadNumber, DecimalsMatchALongDoubleReference) {
    expectReferenceValues(generateDecimal, 4000);
    expectReferenceValues(generateNearHalfway, 4000);
}

}  // namespace
}  // namespace dudi

// Reading a number at the start of a text, and its rounding to a 16-bit integer.
//
// A decimal number is gathered as at most 18 significant digits and a power of
// ten. Its value is formed in the extended format (Extended: 64-bit
// significand, each operation rounded to nearest) and then rounded once to
// double.
//
// The power of ten: 10^0 to 10^27 are exact (5^27 < 2^64), so a power from -27
// to 27 costs one exact multiplication or division of the digits, rounded
// once. A larger power is carried as an unevaluated sum hi + lo of two
// extended numbers (about 128 bits), built from exact factors of 10^27 with
// error-free products. The digits are multiplied by that sum, or divided by it
// with a correction from the exact remainder. Either way the result is the
// extended number nearest to the written value, unless that value lies closer
// than about 2^-60 of an ulp to halfway between two of them. Every step is
// rounded as the x87 unit rounds it in extended precision, so that every
// system gives the values that long double gives on x86.
#include "console/number.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "console/extended_number.h"
#include "console/run_error.h"

namespace dudi {

namespace {

constexpr std::size_t kPlainDigits = 9;  // a text of at most these many digits is their value
constexpr std::size_t kLookedAt = 255;   // characters looked at after the blanks at the start
constexpr int kUsedDigits = 18;
constexpr int kExponentLimit = 32767;
constexpr int kLowestPower = -346;
constexpr int kHighestPower = 314;
constexpr int kExactPowers = 27;
// The extended number nearest to 1.7976931348623157E308, compared with the
// extended value before its rounding to double.
constexpr Extended kOverflowLimit = Extended::exactly(0xFFFFFFFFFFFFF7ACull, 1023 - 63);

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skipped wherever they stand inside a decimal number.
bool isInnerBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters of a number, from the first one after the blanks at the start.
class NumberText {
public:
    explicit NumberText(std::string_view text) : text_(text) {}

    // From here on, blanks, tabs, line feeds and carriage returns count as absent.
    void skipBlanksInside() { skipBlanks_ = true; }

    // The next character; NUL at the end, which no number takes either.
    char peek() {
        if (skipBlanks_) {
            while (pos_ < text_.size() && isInnerBlank(text_[pos_])) {
                ++pos_;
            }
        }
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }

    // Takes the character that peek() gave.
    void take() { ++pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    bool skipBlanks_ = false;
};

enum class TypeMark { None, Integer, Long, Floating };

TypeMark typeMark(char c) {
    switch (c) {
        case '%':
            return TypeMark::Integer;
        case '&':
            return TypeMark::Long;
        case '!':
        case '#':
            return TypeMark::Floating;
        default:
            return TypeMark::None;
    }
}

// A "%" or "&" mark wants a whole number with at least one digit, within its range.
void checkTypeMark(TypeMark mark, bool wholeWithDigit, double value) {
    bool fits = true;
    if (mark == TypeMark::Integer) {
        fits = wholeWithDigit && value >= -32768.0 && value <= 32767.0;
    } else if (mark == TypeMark::Long) {
        fits = wholeWithDigit && value >= -2147483648.0 && value <= 2147483647.0;
    }
    if (!fits) {
        throw RunError::numbered(err::TypeMismatch);
    }
}

// ---- Powers of ten in the extended format ----

// 10^k = 5^k * 2^k, for 0 <= k <= 27.
constexpr std::array<Extended, kExactPowers + 1> kExactPowersOfTen = [] {
    std::array<Extended, kExactPowers + 1> powers;
    std::uint64_t five = 1;
    for (int k = 0; k <= kExactPowers; ++k) {
        powers[static_cast<std::size_t>(k)] = Extended::exactly(five, k);
        five *= 5;
    }
    return powers;
}();

Extended exactPowerOfTen(int k) {
    return kExactPowersOfTen[static_cast<std::size_t>(k)];
}

// hi + lo, with lo at most half an ulp of hi.
struct ExtendedPair {
    Extended hi;
    Extended lo;
};

// The pair times an exact factor, renormalised.
ExtendedPair times(ExtendedPair a, Extended factor) {
    const Extended product = a.hi * factor;
    const Extended error = fusedMultiplyAdd(a.hi, factor, -product);  // exact
    const Extended tail = fusedMultiplyAdd(a.lo, factor, error);
    const Extended hi = product + tail;
    return {hi, tail - (hi - product)};
}

// 10^k for k >= 0.
ExtendedPair powerOfTen(int k) {
    ExtendedPair power{exactPowerOfTen(k % kExactPowers), Extended()};
    for (int i = 0; i < k / kExactPowers; ++i) {
        power = times(power, exactPowerOfTen(kExactPowers));
    }
    return power;
}

// digits * 10^power, rounded once to the extended format (see the head comment).
Extended scaleByPowerOfTen(std::uint64_t digits, int power) {
    const Extended n = Extended::exactly(digits, 0);  // digits < 10^18 < 2^64
    if (power >= 0 && power <= kExactPowers) {
        return n * exactPowerOfTen(power);
    }
    if (power < 0 && power >= -kExactPowers) {
        return n / exactPowerOfTen(-power);
    }
    const ExtendedPair scale = powerOfTen(power < 0 ? -power : power);
    if (power > 0) {
        const Extended product = n * scale.hi;
        const Extended error = fusedMultiplyAdd(n, scale.hi, -product);
        return product + (error + n * scale.lo);
    }
    const Extended quotient = n / scale.hi;
    const Extended back = quotient * scale.hi;
    const Extended error = fusedMultiplyAdd(quotient, scale.hi, -back);
    // n - back is exact (the two are within a factor of 2), and so is the error term.
    const Extended remainder = ((n - back) - error) - quotient * scale.lo;
    return quotient + remainder / scale.hi;
}

// ---- Decimal numbers ----

struct DecimalForm {
    bool negative = false;
    bool hasDigit = false;
    bool whole = true;         // written without point and without exponent letter
    std::uint64_t digits = 0;  // the significant digits used, at most 18
    int usedDigits = 0;
    int scale = 0;  // the written value is 0.d1d2d3... times 10^(scale + exponent)
    int exponent = 0;
};

DecimalForm scanDecimal(NumberText& text) {
    DecimalForm form;
    char c = text.peek();
    if (c == '+' || c == '-') {
        form.negative = c == '-';
        text.take();
    }

    bool afterPoint = false;
    bool significant = false;
    for (;;) {
        c = text.peek();
        if (c == '.') {
            if (afterPoint) {
                break;  // a second point ends the number
            }
            afterPoint = true;
            form.whole = false;
            text.take();
            continue;
        }
        if (!isDigit(c)) {
            break;
        }
        text.take();
        form.hasDigit = true;
        const int digit = c - '0';
        if (!significant && digit == 0) {
            if (afterPoint) {
                --form.scale;
            }
            continue;
        }
        significant = true;
        if (form.usedDigits < kUsedDigits) {
            form.digits = form.digits * 10 + static_cast<std::uint64_t>(digit);
            ++form.usedDigits;
        }
        if (!afterPoint) {
            ++form.scale;
        }
    }

    c = text.peek();
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
        text.take();
        form.whole = false;
        bool negativeExponent = false;
        c = text.peek();
        if (c == '+' || c == '-') {
            negativeExponent = c == '-';
            text.take();
        }
        int magnitude = 0;
        while (isDigit(c = text.peek())) {
            text.take();
            magnitude = std::min(kExponentLimit, magnitude * 10 + (c - '0'));
        }
        form.exponent = negativeExponent ? -magnitude : magnitude;
    }
    return form;
}

double decimalValue(const DecimalForm& form) {
    if (form.usedDigits == 0) {
        return 0.0;  // no digit, or zeros only
    }
    std::uint64_t digits = form.digits;
    for (int i = form.usedDigits; i < kUsedDigits; ++i) {
        digits *= 10;
    }
    const int power =
        std::clamp(form.scale + form.exponent - kUsedDigits, kLowestPower, kHighestPower);
    const Extended magnitude = scaleByPowerOfTen(digits, power);
    if (magnitude >= kOverflowLimit) {
        throw RunError::numbered(err::Overflow);
    }
    const double value = magnitude.toDouble();
    return form.negative ? -value : value;
}

// Where "&" after a number without digits is taken unchecked.
enum class Reading { Number, ColourCode };

double readDecimal(NumberText& text, Reading reading) {
    const DecimalForm form = scanDecimal(text);
    const double value = decimalValue(form);
    TypeMark mark = typeMark(text.peek());
    if (mark == TypeMark::Long && !form.hasDigit && reading == Reading::ColourCode) {
        mark = TypeMark::Floating;  // 'E&' and '+&' are colour 0, 'E%' and '+%' raise 13
    }
    checkTypeMark(mark, form.whole && form.hasDigit, value);
    return value;
}

// ---- Radix numbers, after the "&" ----

int radixDigit(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

double readRadix(NumberText& text) {
    unsigned radix = 8;
    bool radixLetter = true;
    char c = text.peek();
    if (c == 'H' || c == 'h') {
        radix = 16;
        text.take();
    } else if (c == 'O' || c == 'o') {
        text.take();
    } else {
        radixLetter = false;  // octal digits from this very character on
    }

    // A sign only after a radix letter: "&-7" has no octal digit and is 0.
    bool negative = false;
    c = text.peek();
    if (radixLetter && (c == '+' || c == '-')) {
        negative = c == '-';
        text.take();
    }

    std::uint32_t accumulated = 0;  // 32-bit two's complement; wraps when the digits do not fit
    bool hasDigit = false;
    for (;;) {
        const int digit = radixDigit(text.peek());
        if (digit < 0 || static_cast<unsigned>(digit) >= radix) {
            break;
        }
        text.take();
        hasDigit = true;
        accumulated = accumulated * radix + static_cast<std::uint32_t>(digit);
    }
    if (negative) {
        accumulated = 0u - accumulated;
    }

    const TypeMark mark = typeMark(text.peek());
    std::int32_t value = static_cast<std::int32_t>(accumulated);
    if (mark != TypeMark::Long && value >= 0 && value <= 65535) {
        value = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    }
    checkTypeMark(mark, hasDigit, value);
    return value;
}

double read(std::string_view text, Reading reading) {
    // Digits alone, as most colour codes are: their value, as read below.
    if (!text.empty() && text.size() <= kPlainDigits &&
        std::all_of(text.begin(), text.end(), isDigit)) {
        int value = 0;
        for (const char c : text) {
            value = 10 * value + (c - '0');
        }
        return value;
    }
    const std::size_t start = text.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) {
        return 0.0;
    }
    NumberText number(text.substr(start, kLookedAt));
    if (number.peek() == '&') {
        number.take();
        return readRadix(number);
    }
    number.skipBlanksInside();
    return readDecimal(number, reading);
}

}  // namespace

double readNumber(std::string_view text) {
    return read(text, Reading::Number);
}

double readColourCode(std::string_view text) {
    return read(text, Reading::ColourCode);
}

std::int16_t roundToInt16(double value) {
    // Also refuses NaN, for which every comparison is false.
    if (!(value > -32769.0 && value < 32768.0)) {
        throw RunError::numbered(err::Overflow);
    }
    double rounded = std::floor(value);
    const double fraction = value - rounded;  // exact in this range
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) {
        rounded += 1.0;
    }
    if (rounded < -32768.0 || rounded > 32767.0) {
        throw RunError::numbered(err::Overflow);
    }
    return static_cast<std::int16_t>(rounded);
}

}  // namespace dudi

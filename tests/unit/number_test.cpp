// readNumber and roundToInt16: the examples, the colour codes of the definition
// file, hard decimal cases with their bits, and, where long double is the x87
// type, a comparison of decimal reading with it.
#include "console/number.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Hard cases and the bits of the doubles they read as: each rounding step at 64
// bits, then to double. Found on x86 with the reader in long double and frozen.
TEST(ReadNumber, HardCasesGiveTheirBits) {
    const struct {
        const char* text;
        std::uint64_t bits;
        int error;
    } cases[] = {
        // Halfway between two doubles, and past the 18th digit.
        {"9007199254740993", 0x4340000000000000, 0},
        {"9007199254740995", 0x4340000000000002, 0},
        {"9007199254740993.001", 0x4340000000000000, 0},
        // Just off halfway: the extended value lands on it, and the tie goes to the even
        // double, not to the nearer one (one multiplication or division, or the pair).
        {"7.47314163097300684E+21", 0x447951eac7ef7f96, 0},
        {"5.81072059250323548E+02", 0x4082289393ccdc1c, 0},
        {"6.4422115554431130802E-01", 0x3fe49d75af4e885e, 0},
        {"5.13057654321891237E-07", 0x3ea13721b69a5b58, 0},
        {"2.17846761742397638E-20", 0x3bd9b803ae1035e8, 0},
        {"3.59286785901501925E-142", 0x2291866979a0b6fc, 0},
        {"8.67645325162721531E+245", 0x72ffc487e3387e0e, 0},
        {"3.54071521313072842E+293", 0x7ce1bd8fabef16f0, 0},
        {"2.64319921801076401E-312", 0x0000007c8fdb9722, 0},
        {"-2.64319921801076401E-312", 0x8000007c8fdb9722, 0},
        {"6.48773875274624039E-313", 0x0000001e92e1dba2, 0},
        // 18 digits and more; powers 27 and 28 either way, where the pair takes over.
        {"123456789012345678", 0x437b69b4ba630f35, 0},
        {"1234567890123456789012345", 0x44f056e0f36a6444, 0},
        {"0.000123456789012345678901", 0x3f202e85be180b74, 0},
        {"12345678901234567890123456789E-10", 0x43b12210f47de981, 0},
        {"123456789012345678E27", 0x491624db949eb59e, 0},
        {"123456789012345678E28", 0x494bae1279c66306, 0},
        {"123456789012345678E-27", 0x3de0f7bfe5e2538b, 0},
        {"123456789012345678E-28", 0x3dab25ffd636ec12, 0},
        // The overflow limit, compared before the rounding to double.
        {"1E308", 0x7fe1ccf385ebc8a0, 0},
        {"1.79769313486231569E308", 0x7fefffffffffffff, 0},
        {"1.797693134862315699E308", 0x7fefffffffffffff, 0},
        {"1.7976931348623156999E308", 0x7fefffffffffffff, 0},
        {"1.7976931348623157E308", 0, 6},
        {"-1.7976931348623157E308", 0, 6},
        {"1.7976931348623158E308", 0, 6},
        {"1.79769313486231580793728971405301E308", 0, 6},
        // The powers held at 314 and -346.
        {"1E331", 0, 6},
        {"999999999999999999E296", 0, 6},
        {"1E-329", 0, 0},
        {"1E-330", 0, 0},
        {"123456789012345678E-346", 0, 0},
        {"999999999999999999E-346", 0, 0},
        // Denormals, and underflow to 0.
        {"2.2250738585072014E-308", 0x0010000000000000, 0},
        {"2.2250738585072011E-308", 0x000fffffffffffff, 0},
        {"2.2250738585072009E-308", 0x000fffffffffffff, 0},
        {"1E-310", 0x000012688b70e62b, 0},
        {"1.23456789012345678E-315", 0x000000000ee4db1b, 0},
        {"1E-323", 0x0000000000000002, 0},
        {"4.9406564584124654E-324", 0x0000000000000001, 0},
        {"2.4703282292062328E-324", 0x0000000000000001, 0},
        {"2.4703282292062327E-324", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome got = read(c.text);
        EXPECT_EQ(got.error, c.error);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got.value), c.bits)
            << std::hex << std::bit_cast<std::uint64_t>(got.value);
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

// ---- Many generated texts, alike on every system ----

// Texts of 1 to 25 significant digits with a point anywhere, from the first
// digit's place 10^-345 to 10^330: drawn only from the raw numbers of the
// generator, whose sequence is the same everywhere, and read; each value's
// bits, or the error, go into an FNV-1a digest, taken on x86 with the reader
// in long double and frozen. (A reader with a 113-bit significand differs in 38.)
TEST(ReadNumber, GeneratedDecimalsReadAsOnX86) {
    std::mt19937_64 random(1987);
    const auto pick = [&random](int low, int high) {
        return low + static_cast<int>(random() % static_cast<std::uint64_t>(high - low + 1));
    };
    std::uint64_t digest = 0xcbf29ce484222325;
    const auto mix = [&digest](std::uint64_t x) {
        for (int i = 0; i < 8; ++i) {
            digest = (digest ^ ((x >> (8 * i)) & 0xFF)) * 0x100000001b3;
        }
    };
    int errors = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string digits(1, static_cast<char>('0' + pick(1, 9)));
        for (int more = pick(0, 24); more > 0; --more) {
            digits += static_cast<char>('0' + pick(0, 9));
        }
        const int whole = pick(0, static_cast<int>(digits.size()));
        const int exponent = pick(-345, 330) + 1 - whole;
        const std::string text = (pick(0, 3) == 0 ? "-" : "") + digits.substr(0, whole) + "." +
                                 digits.substr(whole) + "E" + std::to_string(exponent);
        const Outcome got = read(text);
        errors += got.error != 0 ? 1 : 0;
        mix(got.error != 0 ? static_cast<std::uint64_t>(got.error)
                           : std::bit_cast<std::uint64_t>(got.value));
    }
    EXPECT_EQ(errors, 6798);  // overflows
    EXPECT_EQ(digest, 0xf08ae39167eb5478u) << std::hex << digest;
}

// ---- Decimal reading against long double, where that is the x87 type ----

constexpr bool kLongDoubleIsX87 = std::numeric_limits<long double>::digits == 64 &&
                                  std::numeric_limits<long double>::max_exponent == 16384;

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
    if (!kLongDoubleIsX87) {
        GTEST_SKIP() << "long double is not the x87 extended type here";
    }
    expectReferenceValues(generateDecimal, 4000);
    expectReferenceValues(generateNearHalfway, 4000);
}

// The reader's steps in long double: 10^k as an unevaluated pair hi + lo built
// from exact factors of 10^27, then the digits times it, or divided by it.
struct LongDoublePair {
    long double hi;
    long double lo;
};

long double exactPowerInLongDouble(int k) {
    long double power = 1;
    for (int i = 0; i < k; ++i) {
        power *= 10;
    }
    return power;
}

long double scaledInLongDouble(std::uint64_t digits, int power) {
    const long double n = static_cast<long double>(digits);
    if (power >= 0 && power <= 27) {
        return n * exactPowerInLongDouble(power);
    }
    if (power < 0 && power >= -27) {
        return n / exactPowerInLongDouble(-power);
    }
    const int k = power < 0 ? -power : power;
    LongDoublePair scale{exactPowerInLongDouble(k % 27), 0};
    const long double factor = exactPowerInLongDouble(27);
    for (int i = 0; i < k / 27; ++i) {
        const long double product = scale.hi * factor;
        const long double error = std::fma(scale.hi, factor, -product);
        const long double tail = std::fma(scale.lo, factor, error);
        const long double hi = product + tail;
        scale = {hi, tail - (hi - product)};
    }
    if (power > 0) {
        const long double product = n * scale.hi;
        return product + (std::fma(n, scale.hi, -product) + n * scale.lo);
    }
    const long double quotient = n / scale.hi;
    const long double back = quotient * scale.hi;
    const long double error = std::fma(quotient, scale.hi, -back);
    const long double remainder = ((n - back) - error) - quotient * scale.lo;
    return quotient + remainder / scale.hi;
}

// A decimal text of 1 to 25 significant digits, and what its reading in long
// double gives: near halfway between two doubles (the digits of the halfway
// point cut anywhere), or any digits across and beyond the range of doubles.
struct WrittenNumber {
    std::string text;
    Outcome expected;
};

WrittenNumber writeNumber(std::mt19937_64& random) {
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::string digits;
    int firstDigitPlace = 0;  // the decimal exponent of the first digit
    if (pick(0, 1) == 0) {
        const double low =
            std::ldexp(std::uniform_real_distribution<double>(1.0, 2.0)(random), pick(-1080, 1023));
        const double high = std::nextafter(low, std::numeric_limits<double>::infinity());
        const long double halfway = (static_cast<long double>(low) + high) / 2;  // exact
        char printed[48];
        std::snprintf(printed, sizeof printed, "%.24Le", halfway);  // d.(24 digits)e+XX
        digits = std::string(1, printed[0]) + std::string(printed + 2, 24);
        firstDigitPlace = std::atoi(printed + 27);
        digits.resize(static_cast<std::size_t>(pick(1, 25)));
        if (digits.find_first_not_of('0') == std::string::npos) {
            digits = "1";
        }
    } else {
        digits = std::to_string(pick(1, 9));
        for (int i = pick(0, 24); i > 0; --i) {
            digits += static_cast<char>('0' + pick(0, 9));
        }
        firstDigitPlace = pick(-345, 330);
    }
    // The point after `whole` digits, or before `zeros` zeros.
    const int count = static_cast<int>(digits.size());
    const int whole = pick(0, count);
    const int zeros = whole == 0 ? pick(0, 3) : 0;
    const int exponent = firstDigitPlace + 1 - whole + zeros;
    const bool negative = pick(0, 3) == 0;

    WrittenNumber out;
    out.text = negative ? "-" : "";
    out.text += digits.substr(0, static_cast<std::size_t>(whole)) + ".";
    out.text += std::string(static_cast<std::size_t>(zeros), '0');
    out.text += digits.substr(static_cast<std::size_t>(whole));
    out.text += (pick(0, 1) ? "E" : "d") + std::to_string(exponent);

    std::uint64_t used = 0;
    for (int i = 0; i < 18; ++i) {
        used = used * 10 + static_cast<std::uint64_t>(i < count ? digits[i] - '0' : 0);
    }
    const int power = std::clamp(firstDigitPlace + 1 - 18, -346, 314);
    const long double magnitude = scaledInLongDouble(used, power);
    if (magnitude >= 1.7976931348623157e308L) {
        out.expected = {0, err::Overflow};
    } else {
        const double value = static_cast<double>(magnitude);
        out.expected = {negative ? -value : value, 0};
    }
    return out;
}

TEST(ReadNumber, DecimalsAreReadAsInLongDouble) {
    if (!kLongDoubleIsX87) {
        GTEST_SKIP() << "long double is not the x87 extended type here";
    }
    std::mt19937_64 random(8087);
    int wrong = 0;
    constexpr int kCount = 200000;
    for (int i = 0; i < kCount; ++i) {
        const WrittenNumber n = writeNumber(random);
        const Outcome got = read(n.text);
        if (got.error != n.expected.error || std::bit_cast<std::uint64_t>(got.value) !=
                                                 std::bit_cast<std::uint64_t>(n.expected.value)) {
            if (++wrong <= 10) {
                ADD_FAILURE() << n.text << ": " << got.value << " error " << got.error
                              << ", expected " << n.expected.value << " error " << n.expected.error;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << kCount;
}

}  // namespace
}  // namespace dudi

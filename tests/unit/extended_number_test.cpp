// The extended format's arithmetic: rounding at 64 bits, the ends of its
// exponent range, the rounding to double; the 128-bit products and quotients
// from halves; and, where long double is the x87 type, every operation against it.
#include "console/extended_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "console/wide_arithmetic.h"

namespace dudi {
namespace {

constexpr int kMin = Extended::kMinExponent;
constexpr int kMax = Extended::kMaxExponent;
// Odd, so a tie just above it rounds up and carries into 2^64.
constexpr std::uint64_t kAllOnes = ~0ull;
// The leading bit of a full 64-bit significand. As a significand it is even, so a tie just above
// it rounds back down.
constexpr std::uint64_t kTop = 1ull << 63;

// Puts sign, significand and exponent into the text, so +0 and -0 differ here although == calls
// them equal. Comparing these texts relies on each value having a single pair of significand and
// exponent.
std::string describe(Extended x) {
    char text[64];
    // The longest text is 1 + 2 + 16 + 5 + 11 = 35 characters, so 64 bytes are enough.
    std::snprintf(text, sizeof text, "%s0x%016llx * 2^%d", x.negative() ? "-" : "+",
                  static_cast<unsigned long long>(x.significand()), x.exponent());
    return text;
}

// The same number, or the same zero, bit for bit.
void expectSame(Extended got, Extended expected) {
    EXPECT_EQ(describe(got), describe(expected));
}

// Gives n * 2^power: number(1, -1) is one half.
Extended number(std::uint64_t n, int power = 0) {
    return Extended::exactly(n, power);
}

TEST(Extended, OperationsRoundOnceToNearestEven) {
    const Extended half = number(1, -1);
    // One step of the fixed grid on which denormals lie. Three steps halved are 1.5, a tie that
    // goes to the even 2; one step halved is a tie that goes to 0.
    const Extended smallest = number(1, kMin);
    // Its last bit is worth 2^kMax. Adding 2^(kMax - 1) is therefore a tie that carries out of the
    // range, while 2^(kMax - 2) changes nothing.
    const Extended largest = number(kAllOnes, kMax);
    // The fused cases show that only the final sum is rounded. 31 * 2^35 * 0x1084210842108421 is
    // 2^100 - 2^35, halfway between two numbers. Rounded by itself it becomes 2^100, and taking
    // off 2^-100 would then change nothing; rounded once, the result is 2^100 - 2^36.
    const struct {
        const char* what;
        Extended got;
        Extended expected;
    } cases[] = {
        // Ties go to the even significand, anything beyond a tie goes up.
        {"2^64 - 1/2 ties up", number(kAllOnes) + half, number(1, 64)},
        {"2^63 + 1/2 ties down", number(kTop) + half, number(kTop)},
        {"2^63 + 1/2 + a little goes up",
         fusedMultiplyAdd(number((1ull << 40) + 1, -41), number((1ull << 40) + 1, -40),
                          number(kTop)),
         number(kTop + 1)},
        // 31 * 0x1084210842108421 = 2^65 - 1: a product on a tie, and 2^-100 off it.
        {"a product on a tie", number(31, 35) * number(0x1084210842108421), number(1, 100)},
        {"a tie less a little goes down",
         fusedMultiplyAdd(number(31, 35), number(0x1084210842108421), -number(1, -100)),
         number(kAllOnes, 36)},
        // 274177 * 67280421310721 = 2^64 + 1, a tie that goes down to the even 2^64.
        {"a product on the other tie", number(274177) * number(67280421310721), number(1, 64)},
        {"that tie and a little more goes up",
         fusedMultiplyAdd(number(274177), number(67280421310721), number(1, -200)),
         number(kTop + 1, 1)},
        {"(2^32 + 1)^2 ties down", number((1ull << 32) + 1) * number((1ull << 32) + 1),
         number(kTop + (1ull << 32), 1)},
        {"(2^32 + 1)(2^32 + 3) ties up", number((1ull << 32) + 1) * number((1ull << 32) + 3),
         number(kTop + (1ull << 33) + 2, 1)},
        {"the error of a product, exactly",
         fusedMultiplyAdd(number((1ull << 32) + 1), number((1ull << 32) + 1),
                          -(number((1ull << 32) + 1) * number((1ull << 32) + 1))),
         number(1)},
        {"1/3", number(1) / number(3), number(0xAAAAAAAAAAAAAAABull, -65)},
        {"2/3", number(2) / number(3), number(0xAAAAAAAAAAAAAAABull, -64)},
        {"1/10", number(1) / number(10), number(0xCCCCCCCCCCCCCCCDull, -67)},
        {"far apart", number(1, 100) - number(3, -100), number(1, 100)},
        // Zeros: an exact cancellation is +0; -0 only from -0 and -0.
        {"x - x", number(5) - number(5), Extended()},
        {"-0 + -0", -Extended() + -Extended(), -Extended()},
        {"-0 + +0", -Extended() + Extended(), Extended()},
        {"-0 * 5", -Extended() * number(5), -Extended()},
        // The top of the range.
        {"largest * 2", largest * number(2), Extended::infinity()},
        {"largest + half an ulp ties up to infinity", largest + number(1, kMax - 1),
         Extended::infinity()},
        {"largest + a quarter ulp", largest + number(1, kMax - 2), largest},
        {"-largest - largest", -largest - largest, Extended::infinity(true)},
        // The bottom: denormals, and rounding on their grid.
        {"smallest normal / 2", number(kTop, kMin) / number(2), number(1ull << 62, kMin)},
        {"smallest / 2 ties to 0", smallest / number(2), Extended()},
        {"3 * smallest / 2 ties to 4 / 2", number(3, kMin) / number(2), number(2, kMin)},
        {"3/4 of the smallest", smallest * number(3, -2), smallest},
        {"a denormal rounds up to the smallest normal", number(kAllOnes, kMin) / number(2),
         number(kTop, kMin)},
        {"-smallest * 2^-70", -smallest * number(1, -70), -Extended()},
        {"denormals add exactly", number(3, kMin) + number(5, kMin), number(8, kMin)},
    };
    // The operations already ran when the table was built; the loop only compares.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectSame(c.got, c.expected);
    }
}

TEST(Extended, OrderIsNumerical) {
    // The list must rise strictly, because the position of an element stands for its rank. The
    // entries around kTop at kMin cross from the denormals to the normal numbers.
    const Extended ascending[] = {Extended::infinity(true),
                                  -number(3),
                                  -number(1, kMin),
                                  Extended(),
                                  number(1, kMin),
                                  number(kTop - 1, kMin),
                                  number(kTop, kMin),
                                  number(1),
                                  number(3),
                                  number(kAllOnes, kMax),
                                  Extended::infinity()};
    for (std::size_t i = 0; i < std::size(ascending); ++i) {
        for (std::size_t j = 0; j < std::size(ascending); ++j) {
            // Takes in each pair both ways round and each element against itself, so equality is
            // covered too.
            EXPECT_EQ(ascending[i] <=> ascending[j], i <=> j) << i << " " << j;
        }
    }
    // Tested apart, as -0 equals +0 and so has no rank of its own in the list.
    EXPECT_TRUE(-Extended() == Extended());
}

TEST(Extended, ToDoubleRoundsOnceToNearestEven) {
    const double denormMin = std::numeric_limits<double>::denorm_min();
    // A double keeps 53 bits, so the lowest 11 of the 64 are rounded away. With kTop * 2^-63 = 1,
    // the bit 1 << 10 is worth 2^-53, half a step of a double at 1. At the top, 54 ones * 2^970
    // lies halfway between the largest double and 2^1024, and the tie goes up to infinity.
    const struct {
        const char* what;
        Extended value;
        double expected;
    } cases[] = {
        {"1 + 2^-53 ties down", number(kTop + (1ull << 10), -63), 1.0},
        {"1 + 2^-53 + 2^-63 goes up", number(kTop + (1ull << 10) + 1, -63), 1.0 + 0x1p-52},
        {"1 + 3 * 2^-53 ties up", number(kTop + (3ull << 10), -63), 1.0 + 0x1p-51},
        {"-2.5", -(number(5) / number(2)), -2.5},
        {"-0", -Extended(), -0.0},
        {"the largest double", number(0x1FFFFFFFFFFFFF, 971), std::numeric_limits<double>::max()},
        {"above the largest by half an ulp", number(0x3FFFFFFFFFFFFF, 970),
         std::numeric_limits<double>::infinity()},
        {"infinity", Extended::infinity(true), -std::numeric_limits<double>::infinity()},
        {"the smallest normal", number(1, -1022), 0x1p-1022},
        {"the largest denormal + half its ulp ties up", number(0x1FFFFFFFFFFFFF, -1075), 0x1p-1022},
        {"the smallest denormal", number(1, -1074), denormMin},
        {"half of it ties to 0", number(1, -1075), 0.0},
        {"a bit more than half", number(kTop + 1, -1075 - 63), denormMin},
        {"3/2 of it ties to 2", number(3, -1075), 2 * denormMin},
        {"a quarter of it", number(1, -1076), 0.0},
        {"an extended denormal", number(1, kMin), 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compared as bits because -0.0 == 0.0 would hide a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(c.value.toDouble()),
                  std::bit_cast<std::uint64_t>(c.expected));
    }
}

// ---- The 128-bit products and quotients ----

std::uint64_t edgeOrRandom(std::mt19937_64& random) {
    // About half the draws are edge values, which evenly spread numbers would hardly ever hit.
    switch (random() % 6) {
        case 0:
            // A run of 1 to 64 ones at the low end.
            return kAllOnes >> (random() % 64);
        case 1:
            return 1ull << (random() % 64);
        case 2:
            // Gives 2^32 - 1, 2^32 or 2^32 + 1, the values around the border between the two
            // halves.
            return (1ull << 32) + (random() % 3) - 1;
        default:
            // The shift varies the length of the number; without it nearly all draws would be
            // close to 64 bits long.
            return random() >> (random() % 64);
    }
}

TEST(WideArithmetic, HalvesGiveExactProductsAndQuotients) {
    using namespace wide;
    // (2^64 - 1)^2 = 2^128 - 2^65 + 1, which is 2^64 - 2 in the high half and 1 in the low half.
    EXPECT_EQ(multiplyByHalves(kAllOnes, kAllOnes), (Wide{kAllOnes - 1, 1}));
    EXPECT_EQ(divideByHalves({kAllOnes - 1, 1}, kAllOnes), (Division{kAllOnes, 0}));
    EXPECT_EQ(divideByHalves({0, 7}, 2), (Division{3, 1}));
    // The standard fixes this engine's sequence, so the seed gives the same operands on each
    // platform and a failure can be repeated.
    std::mt19937_64 random(64);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t a = edgeOrRandom(random);
        const std::uint64_t b = edgeOrRandom(random);
        const Wide product = multiplyByHalves(a, b);
        // The divisor above the high half, as the quotient must fit in 64 bits.
        const std::uint64_t divisor = edgeOrRandom(random) | 1;
        // The divisor is odd and so never 0, which the % needs. The braces also fix the order of
        // the two draws, which function arguments would not.
        const Wide numerator{edgeOrRandom(random) % divisor, edgeOrRandom(random)};
        const Division d = divideByHalves(numerator, divisor);
        SCOPED_TRACE(testing::Message() << std::hex << a << " " << b << " " << numerator.high << ":"
                                        << numerator.low << " / " << divisor);
        // Quotient * divisor + remainder gives the numerator back.
        ASSERT_LT(d.remainder, divisor);
        Wide back = multiplyByHalves(d.quotient, divisor);
        back.low += d.remainder;
        // If the sum wrapped past 2^64 it is now smaller than what was added, and the lost carry
        // belongs in the high half.
        back.high += back.low < d.remainder ? 1 : 0;
        ASSERT_EQ(back, numerator);
#if defined(__SIZEOF_INT128__)
        // Where the compiler has a 128-bit integer, a second implementation must agree. For the
        // product of a and b this is the only check in the loop.
        ASSERT_EQ(product, multiplyNatively(a, b));
        ASSERT_EQ(d, divideNatively(numerator, divisor));
#else
        (void)product;
#endif
    }
}

// ---- Against the x87 type ----

constexpr bool kLongDoubleIsX87 = std::numeric_limits<long double>::digits == 64 &&
                                  std::numeric_limits<long double>::max_exponent == 16384;

// The C library's fma of long double rounds once in glibc; mingw-w64's is
// now and then an ulp off.
#if defined(__GLIBC__)
constexpr bool kLibraryFmaRoundsOnce = true;
#else
// Leaves out just the fma comparison; the other operations are still compared.
constexpr bool kLibraryFmaRoundsOnce = false;
#endif

// Reads the x87 layout: eight bytes of significand with its leading bit stored, then 15 bits of
// exponent and the sign on top. Call it only where long double has that format.
Extended fromLongDouble(long double x) {
    // A long double usually takes up 12 or 16 bytes, but only the first ten hold the value.
    unsigned char bytes[sizeof x] = {};
    std::memcpy(bytes, &x, sizeof x);
    std::uint64_t significand = 0;
    std::memcpy(&significand, bytes, 8);
    const int field = (bytes[8] | (bytes[9] << 8)) & 0x7FFF;
    const bool negative = (bytes[9] & 0x80) != 0;
    // A NaN would end up here as well. The test produces none, since its operands are finite and
    // it does not divide by 0.
    if (field == 0x7FFF) {
        return Extended::infinity(negative);
    }
    // 16383 is the bias, and 63 more makes the significand a whole number: 1.0 has field 16383 and
    // significand 2^63, hence 2^63 * 2^-63. Field 0 marks zeros and denormals, which have the
    // lowest exponent and no leading bit.
    return Extended::exactly(significand, field == 0 ? kMin : field - 16383 - 63, negative);
}

TEST(Extended, MatchesTheX87TypeBitForBit) {
    if (!kLongDoubleIsX87) {
        GTEST_SKIP() << "long double is not the x87 extended type here";
    }
    std::mt19937_64 random(87);
    // Gives 0 or a signed value whose size lies between 2^(power - 1) and 2^power, with power
    // drawn from -spread to spread.
    const auto operand = [&random](int spread) {
        std::uint64_t m = random() | kTop;
        switch (random() % 8) {
            case 0:
                m = kAllOnes << (random() % 64);  // long runs of ones or zeros
                break;
            case 1:
                // The leading bit, then a gap of zeros, then 1 to 63 ones; a shift of 1 closes the
                // gap.
                m = kTop | (kAllOnes >> (1 + random() % 63));
                break;
            case 2:
                // The suffix matters: the return type is deduced, so each return has to give a
                // long double.
                return 0.0L;
            default:
                break;
        }
        // Cast before the subtraction, because the draw is unsigned and could not go below 0. A
        // spread of 4 gives -4 to 4.
        const int power = static_cast<int>(random() % (2 * spread + 1)) - spread;
        const long double x = std::ldexp(static_cast<long double>(m), power - 64);
        return random() % 2 ? -x : x;  // a denormal or 0 below the range
    };
    // Ten mismatches end the loop, so that one broken operation does not print hundreds of
    // thousands of messages.
    int wrong = 0;
    for (int i = 0; i < 300000 && wrong < 10; ++i) {
        // Across the whole range, near one another, and close.
        const int spread = i % 3 == 0 ? 16440 : (i % 3 == 1 ? 70 : 4);
        // With a spread of 4 the operands overlap, so that sums carry and differences cancel. With
        // 70 the smaller one can lie wholly below the 64 bits kept and affect only the rounding.
        const long double a = operand(spread);
        const long double b = operand(spread);
        // Happens only with the widest spread, where a power above 16384 passes the largest x87
        // number.
        if (std::isinf(a) || std::isinf(b)) {
            continue;  // the operands are finite
        }
        // Often the error of a product, the use the reader makes of it.
        long double c = i % 5 == 0 ? -(a * b) : operand(spread);
        // The product of two finite operands can still overflow; 1 is just a finite stand-by.
        if (std::isinf(c)) {
            c = 1;
        }
        const Extended x = fromLongDouble(a);
        const Extended y = fromLongDouble(b);
        const Extended z = fromLongDouble(c);
        const auto check = [&](const char* operation, Extended got, long double expected) {
            if (describe(got) != describe(fromLongDouble(expected))) {
                ++wrong;
                ADD_FAILURE() << operation << " of " << describe(x) << ", " << describe(y) << ", "
                              << describe(z) << ": " << describe(got) << ", expected "
                              << describe(fromLongDouble(expected));
            }
        };
        check("+", x + y, a + b);
        check("-", x - y, a - b);
        check("*", x * y, a * b);
        // Dividing by 0 would give an infinity or, for 0 / 0, a NaN, which fromLongDouble cannot
        // express.
        if (b != 0) {
            check("/", x / y, a / b);
        }
        if (kLibraryFmaRoundsOnce) {
            check("fma", fusedMultiplyAdd(x, y, z), std::fma(a, b, c));
        }
        if (std::bit_cast<std::uint64_t>(x.toDouble()) !=
            std::bit_cast<std::uint64_t>(static_cast<double>(a))) {
            ++wrong;
            ADD_FAILURE() << "to double of " << describe(x);
        }
        // For long double <=> gives a partial ordering, so the strong one expected here is spelled
        // out. Zeros of either sign count as equal.
        EXPECT_EQ(x <=> y,
                  a < b ? std::strong_ordering::less
                        : (a == b ? std::strong_ordering::equal : std::strong_ordering::greater));
    }
}

}  // namespace
}  // namespace dudi

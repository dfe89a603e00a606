// A binary floating-point number of the 80-bit extended format: a sign, a
// significand of 64 bits and the exponent range of a 15-bit biased exponent,
// denormals included. Every operation gives its exact result rounded once to
// the nearest such number, a tie to the even significand; a result too large
// for the format is infinite. The same on every system: no long double.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>

namespace dudi {

class Extended {
public:
    // The value is significand * 2^exponent. A normal number has bit 63 of its
    // significand set and an exponent from kMinExponent to kMaxExponent; a
    // denormal has bit 63 clear and kMinExponent; zero has significand 0.
    static constexpr int kMinExponent = -16382 - 63;
    static constexpr int kMaxExponent = 16383 - 63;

    constexpr Extended() = default;  // +0

    // n * 2^power, which must be a number of the format: nothing is rounded.
    static constexpr Extended exactly(std::uint64_t n, int power, bool negative = false) {
        Extended x;
        x.negative_ = negative;
        if (n == 0) {
            return x;
        }
        const int room = power - kMinExponent;  // a denormal keeps its last bit at the bottom
        const int shift = std::countl_zero(n) < room ? std::countl_zero(n) : room;
        x.significand_ = n << shift;
        x.exponent_ = power - shift;
        return x;
    }

    static Extended infinity(bool negative = false);

    bool negative() const { return negative_; }
    std::uint64_t significand() const { return significand_; }
    int exponent() const { return exponent_; }
    bool isZero() const { return significand_ == 0; }
    bool isInfinite() const { return exponent_ > kMaxExponent; }

    Extended operator-() const {
        Extended x = *this;
        x.negative_ = !negative_;
        return x;
    }

    // The operands are finite; a divisor is not zero.
    friend Extended operator+(Extended a, Extended b);
    friend Extended operator-(Extended a, Extended b) { return a + -b; }
    friend Extended operator*(Extended a, Extended b);
    friend Extended operator/(Extended a, Extended b);
    // a * b + c with one rounding.
    friend Extended fusedMultiplyAdd(Extended a, Extended b, Extended c);

    // The numerical order: -0 equals +0.
    friend std::strong_ordering operator<=>(Extended a, Extended b);
    friend bool operator==(Extended a, Extended b) { return (a <=> b) == 0; }

    // Rounded to the nearest double, a tie to the even one: a denormal double
    // or zero when too small, infinity when too large.
    double toDouble() const;

private:
    friend struct ExtendedParts;

    std::uint64_t significand_ = 0;
    int exponent_ = kMinExponent;
    bool negative_ = false;
};

}  // namespace dudi

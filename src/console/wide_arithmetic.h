// 128-bit products and quotients of 64-bit integers: with the compiler's
// 128-bit integer where it has one, from 32-bit halves where it has none.
// DUDI_WIDE_HALVES takes the halves everywhere. Both forms are always
// declared where they can be, so that the tests hold one against the other.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SIZEOF_INT128__) && !defined(DUDI_WIDE_HALVES)
#define DUDI_WIDE_NATIVE 1
#else
#define DUDI_WIDE_NATIVE 0
#endif

namespace dudi::wide {

// high * 2^64 + low.
struct Wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    friend bool operator==(const Wide&, const Wide&) = default;
};

// The quotient and remainder of a Wide by a 64-bit divisor.
struct Division {
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
    friend bool operator==(const Division&, const Division&) = default;
};

constexpr std::uint64_t kHalf = 1ull << 32;
constexpr std::uint64_t kHalfMask = kHalf - 1;

// a * b, from four products of 32-bit halves.
constexpr Wide multiplyByHalves(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a1 = a >> 32;
    const std::uint64_t a0 = a & kHalfMask;
    const std::uint64_t b1 = b >> 32;
    const std::uint64_t b0 = b & kHalfMask;
    const std::uint64_t low = a0 * b0;
    const std::uint64_t middle1 = a1 * b0 + (low >> 32);  // no carry: at most 2^64 - 2^33 + 1
    const std::uint64_t middle2 = a0 * b1 + (middle1 & kHalfMask);
    return {a1 * b1 + (middle1 >> 32) + (middle2 >> 32), (middle2 << 32) | (low & kHalfMask)};
}

// n / d for n.high < d (so that the quotient fits in 64 bits), by two steps
// of long division in 32-bit digits on the divisor shifted to its top bit.
constexpr Division divideByHalves(Wide n, std::uint64_t d) {
    const int shift = std::countl_zero(d);
    d <<= shift;
    const std::uint64_t d1 = d >> 32;
    const std::uint64_t d0 = d & kHalfMask;
    const std::uint64_t top = shift == 0 ? n.high : (n.high << shift) | (n.low >> (64 - shift));
    const std::uint64_t bottom = n.low << shift;

    // One 32-bit digit of the quotient of (upper * 2^32 + digit) by d, with upper < d;
    // upper becomes the remainder.
    const auto step = [d, d1, d0](std::uint64_t& upper, std::uint64_t digit) {
        std::uint64_t q = upper / d1;
        std::uint64_t rest = upper - q * d1;
        while (q >= kHalf || q * d0 > ((rest << 32) | digit)) {
            --q;
            rest += d1;
            if (rest >= kHalf) {
                break;
            }
        }
        upper = (upper << 32) + digit - q * d;  // modulo 2^64: the true remainder is below d
        return q;
    };
    std::uint64_t upper = top;
    const std::uint64_t q1 = step(upper, bottom >> 32);
    const std::uint64_t q0 = step(upper, bottom & kHalfMask);
    return {(q1 << 32) | q0, upper >> shift};
}

#if defined(__SIZEOF_INT128__)
__extension__ using Native = unsigned __int128;

constexpr Wide multiplyNatively(std::uint64_t a, std::uint64_t b) {
    const Native product = static_cast<Native>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
}

constexpr Division divideNatively(Wide n, std::uint64_t d) {
    const Native numerator = (static_cast<Native>(n.high) << 64) | n.low;
    return {static_cast<std::uint64_t>(numerator / d), static_cast<std::uint64_t>(numerator % d)};
}
#endif

constexpr Wide multiply(std::uint64_t a, std::uint64_t b) {
#if DUDI_WIDE_NATIVE
    return multiplyNatively(a, b);
#else
    return multiplyByHalves(a, b);
#endif
}

// n / d; n.high < d.
constexpr Division divide(Wide n, std::uint64_t d) {
#if DUDI_WIDE_NATIVE
    return divideNatively(n, d);
#else
    return divideByHalves(n, d);
#endif
}

}  // namespace dudi::wide

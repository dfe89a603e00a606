// The extended format's arithmetic. Each operation forms its exact result as
// an integer of up to 192 bits times a power of two, with a flag for a
// nonzero remainder below its last bit, and rounds that once.
#include "console/extended_number.h"

#include <bit>
#include <cstdint>
#include <utility>

#include "console/wide_arithmetic.h"

namespace dudi {

namespace {

constexpr int kWords = 3;
constexpr int kBits = 64 * kWords;
constexpr std::uint64_t kTopBit = 1ull << 63;

// (word[2] * 2^128 + word[1] * 2^64 + word[0]) * 2^exponent, and, when
// `sticky`, something more that is less than one unit of word[0]'s last bit.
struct Exact {
    bool negative = false;
    std::uint64_t word[kWords] = {};
    int exponent = 0;
    bool sticky = false;

    bool isZero() const { return (word[0] | word[1] | word[2]) == 0; }

    int leadingZeros() const {
        for (int i = kWords - 1; i >= 0; --i) {
            if (word[i] != 0) {
                return 64 * (kWords - 1 - i) + std::countl_zero(word[i]);
            }
        }
        return kBits;
    }

    // Times 2^shift, 0 <= shift < 192, the exponent lowered to keep the value.
    // A sticky remainder stays below the bits that were there.
    void shiftLeft(int shift) {
        const int words = shift / 64;
        const int bits = shift % 64;
        for (int i = kWords - 1; i >= 0; --i) {
            const int from = i - words;
            std::uint64_t w = from >= 0 ? word[from] << bits : 0;
            if (bits != 0 && from - 1 >= 0) {
                w |= word[from - 1] >> (64 - bits);
            }
            word[i] = w;
        }
        exponent -= shift;
    }

    // Divided by 2^shift, the exponent raised; what falls out goes to `sticky`.
    void shiftRight(int shift) {
        if (shift >= kBits) {
            sticky = sticky || !isZero();
            word[0] = word[1] = word[2] = 0;
            exponent += shift;
            return;
        }
        const int words = shift / 64;
        const int bits = shift % 64;
        for (int i = 0; i < words; ++i) {
            sticky = sticky || word[i] != 0;
        }
        if (bits != 0) {
            sticky = sticky || (word[words] << (64 - bits)) != 0;
        }
        for (int i = 0; i < kWords; ++i) {
            const int from = i + words;
            std::uint64_t w = from < kWords ? word[from] >> bits : 0;
            if (bits != 0 && from + 1 < kWords) {
                w |= word[from + 1] << (64 - bits);
            }
            word[i] = w;
        }
        exponent += shift;
    }
};

std::strong_ordering compareWords(const Exact& a, const Exact& b) {
    for (int i = kWords - 1; i >= 0; --i) {
        if (a.word[i] != b.word[i]) {
            return a.word[i] <=> b.word[i];
        }
    }
    return std::strong_ordering::equal;
}

}  // namespace

// Builds a number from its parts; only the operations below may.
struct ExtendedParts {
    static Extended make(bool negative, std::uint64_t significand, int exponent) {
        Extended x;
        x.negative_ = negative;
        x.significand_ = significand;
        x.exponent_ = exponent;
        return x;
    }

    static Extended zero(bool negative) { return make(negative, 0, Extended::kMinExponent); }

    // The exact value rounded once to the format.
    static Extended round(Exact x);

    // A term of a sum: (high * 2^64 + low) * 2^exponent, placed with its top
    // bit at bit 190, a bit of room above for the carry of the sum.
    static Exact term(bool negative, std::uint64_t high, std::uint64_t low, int exponent) {
        Exact x;
        x.negative = negative;
        x.word[0] = low;
        x.word[1] = high;
        x.exponent = exponent;
        if (!x.isZero()) {
            x.shiftLeft(x.leadingZeros() - 1);
        }
        return x;
    }

    // The sum of two terms, rounded once.
    static Extended sum(Exact a, Exact b);

    static Exact product(Extended a, Extended b) {
        const wide::Wide p = wide::multiply(a.significand_, b.significand_);
        return term(a.negative_ != b.negative_, p.high, p.low, a.exponent_ + b.exponent_);
    }

    static Exact single(Extended a) { return term(a.negative_, 0, a.significand_, a.exponent_); }
};

Extended ExtendedParts::round(Exact x) {
    if (x.isZero()) {
        return zero(x.negative);
    }
    x.shiftLeft(x.leadingZeros());
    int exponent = x.exponent + 128;  // of word[2] as the significand
    if (exponent < Extended::kMinExponent) {
        x.shiftRight(Extended::kMinExponent - exponent);  // a denormal, or zero
        exponent = Extended::kMinExponent;
    }
    std::uint64_t significand = x.word[2];
    const bool half = (x.word[1] & kTopBit) != 0;
    const bool aboveHalf = (x.word[1] << 1) != 0 || x.word[0] != 0 || x.sticky;
    if (half && (aboveHalf || (significand & 1) != 0)) {
        if (++significand == 0) {
            significand = kTopBit;
            ++exponent;
        }
        // A denormal that reaches bit 63 is the smallest normal number.
    }
    if (significand == 0) {
        return zero(x.negative);
    }
    if (exponent > Extended::kMaxExponent) {
        return Extended::infinity(x.negative);
    }
    return make(x.negative, significand, exponent);
}

Extended ExtendedParts::sum(Exact a, Exact b) {
    if (a.isZero() && b.isZero()) {
        return zero(a.negative && b.negative);  // -0 only from -0 + -0
    }
    if (b.isZero()) {
        return round(a);
    }
    if (a.isZero()) {
        return round(b);
    }
    // a the larger in magnitude; both have their top bit at 190.
    if (a.exponent < b.exponent || (a.exponent == b.exponent && compareWords(a, b) < 0)) {
        std::swap(a, b);
    }
    // Bits fall out of b only when it moves by more than 63, which leaves
    // a difference of at least 2^189: rounding sees exact bits and the sticky one.
    b.shiftRight(a.exponent - b.exponent);
    Exact s = a;
    s.sticky = b.sticky;
    if (a.negative == b.negative) {
        unsigned carry = 0;
        for (int i = 0; i < kWords; ++i) {
            const std::uint64_t w = a.word[i] + b.word[i];
            const unsigned out = w < a.word[i] ? 1 : 0;
            s.word[i] = w + carry;
            carry = out | (s.word[i] < w ? 1 : 0);
        }
    } else {
        // a - b - (sticky part of b) = (a - b - 1) + (1 - that part).
        unsigned borrow = b.sticky ? 1 : 0;
        for (int i = 0; i < kWords; ++i) {
            const std::uint64_t w = a.word[i] - b.word[i];
            const unsigned out = a.word[i] < b.word[i] ? 1 : 0;
            s.word[i] = w - borrow;
            borrow = out | (w < borrow ? 1 : 0);
        }
        if (s.isZero() && !s.sticky) {
            return zero(false);  // an exact cancellation gives +0
        }
    }
    return round(s);
}

Extended Extended::infinity(bool negative) {
    return ExtendedParts::make(negative, kTopBit, kMaxExponent + 1);
}

Extended operator+(Extended a, Extended b) {
    return ExtendedParts::sum(ExtendedParts::single(a), ExtendedParts::single(b));
}

Extended operator*(Extended a, Extended b) {
    return ExtendedParts::round(ExtendedParts::product(a, b));
}

Extended fusedMultiplyAdd(Extended a, Extended b, Extended c) {
    return ExtendedParts::sum(ExtendedParts::product(a, b), ExtendedParts::single(c));
}

Extended operator/(Extended a, Extended b) {
    const bool negative = a.negative_ != b.negative_;
    if (a.isZero()) {
        return ExtendedParts::zero(negative);
    }
    const int shiftA = std::countl_zero(a.significand_);
    const int shiftB = std::countl_zero(b.significand_);
    const std::uint64_t dividend = a.significand_ << shiftA;
    const std::uint64_t divisor = b.significand_ << shiftB;
    // A quotient of 64 bits, from 2^63 up: the dividend times 2^64, or 2^63
    // when it is not below the divisor.
    const bool smaller = dividend < divisor;
    const wide::Wide numerator =
        smaller ? wide::Wide{dividend, 0} : wide::Wide{dividend >> 1, dividend << 63};
    const wide::Division d = wide::divide(numerator, divisor);
    // The remainder as a fraction of the last bit: half, and more or less.
    const std::uint64_t toHalf = divisor - d.remainder;
    const bool half = d.remainder >= toHalf;
    const bool rest = half ? d.remainder != toHalf : d.remainder != 0;
    Exact q;
    q.negative = negative;
    q.word[2] = d.quotient;
    q.word[1] = (half ? kTopBit : 0) | (rest ? 1 : 0);
    q.exponent = (a.exponent_ - shiftA) - (b.exponent_ - shiftB) - (smaller ? 64 : 63) - 128;
    return ExtendedParts::round(q);
}

std::strong_ordering operator<=>(Extended a, Extended b) {
    const int signA = a.isZero() ? 0 : (a.negative_ ? -1 : 1);
    const int signB = b.isZero() ? 0 : (b.negative_ ? -1 : 1);
    if (signA != signB || signA == 0) {
        return signA <=> signB;
    }
    std::strong_ordering magnitude = a.exponent_ <=> b.exponent_;
    if (magnitude == 0) {
        magnitude = a.significand_ <=> b.significand_;
    }
    return signA > 0 ? magnitude : 0 <=> magnitude;
}

double Extended::toDouble() const {
    constexpr int kMantissaBits = 52;
    constexpr std::uint64_t kHidden = 1ull << kMantissaBits;
    constexpr int kMinTop = -1022;  // the top bit of the smallest normal double
    constexpr int kBias = 1023;
    constexpr std::uint64_t kInfinity = 0x7FFull << kMantissaBits;
    const std::uint64_t sign = negative_ ? kTopBit : 0;
    if (isZero()) {
        return std::bit_cast<double>(sign);
    }
    if (isInfinite()) {
        return std::bit_cast<double>(sign | kInfinity);
    }
    const int shiftToTop = std::countl_zero(significand_);
    const std::uint64_t bits = significand_ << shiftToTop;
    const int exponent = exponent_ - shiftToTop;
    const int top = exponent + 63;
    // The double's last bit, and how far below it the extended one lies (11 or more).
    int lowest = (top >= kMinTop ? top : kMinTop) - kMantissaBits;
    const int shift = lowest - exponent;
    std::uint64_t kept = 0;
    bool half = false;
    bool aboveHalf = false;
    if (shift < 64) {
        kept = bits >> shift;
        half = ((bits >> (shift - 1)) & 1) != 0;
        aboveHalf = (bits << (65 - shift)) != 0;
    } else if (shift == 64) {
        half = true;  // bit 63
        aboveHalf = (bits << 1) != 0;
    }
    if (half && (aboveHalf || (kept & 1) != 0)) {
        ++kept;
    }
    if (kept == kHidden << 1) {
        kept = kHidden;
        ++lowest;
    }
    if (kept < kHidden) {
        return std::bit_cast<double>(sign | kept);  // a denormal, or zero
    }
    // A denormal rounded up to 2^52 lands here as the smallest normal double.
    const int biased = lowest + kMantissaBits + kBias;
    if (biased > 2 * kBias) {
        return std::bit_cast<double>(sign | kInfinity);
    }
    return std::bit_cast<double>(sign | (static_cast<std::uint64_t>(biased) << kMantissaBits) |
                                 (kept - kHidden));
}

}  // namespace dudi

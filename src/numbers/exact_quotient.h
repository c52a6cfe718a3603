// The double nearest to a short decimal with few places, digits / 10^places, by one
// 64 x 64 -> 128-bit multiplication: the common case of the numbers a drawing holds ("12.5",
// "0.001", "3.14159", "1250"), cheaper than the general rounding step.
//
// digits / 10^places = (digits / 5^places) * 2^-places, and for places <= 22 the divisor
// 5^places is below 2^52. The quotient by 5^places is taken as the product of the digits,
// shifted up to their highest bit (m, 2^63 <= m < 2^64), and the reciprocal of 5^places
// rounded up to 64 bits, R = ceil(2^(63+c) / 5^places) with 2^(c-1) < 5^places <= 2^c, so
// that 2^63 <= R < 2^64. The product P = m * R exceeds the exact m * 2^(63+c) / 5^places by
// m * (R - 2^(63+c) / 5^places) < m < 2^64, that is by less than one unit of its low word.
// Its high word's top 54 bits (the 53 of the double and one rounding bit) are then those
// of the exact quotient whenever the high word's bits below them are not all zero: the
// excess, less than 2^64, cannot have carried into them, and the exact quotient has a
// nonzero remainder below the rounding bit, so the rounding bit alone decides (no tie).
// When those bits are all zero the quotient is either exact (the digits a multiple of
// 5^places, as in "12.5" or "0.25"), and the product's top bits are the quotient itself,
// which one multiplication back confirms; or it lies within 2^-9 of a rounding boundary,
// and the caller takes the general step. No text of three places or fewer is of that
// kind (a remainder is at least 1/5^places away from the boundaries, and 5^3 < 2^9), and
// about one in five hundred of more places. Ties cannot occur: a dyadic quotient is a
// whole number below 2^51. For no places the reciprocal 2^63 is exact.
#pragma once

#include <fast_float/fast_float.h>

#include <cstdint>

#include "float_bits.h"

namespace numbers {

// The most places, and the digits below which, the quotient is taken here.
constexpr int kMostExactPlaces = 22;
constexpr std::uint64_t kExactDigitsLimit = std::uint64_t{1} << 53;

struct Reciprocal {
  std::uint64_t factor;   // ceil(2^(63+c) / 5^places)
  std::uint64_t divisor;  // 5^places
  int scale;              // c: 2^(c-1) < 5^places <= 2^c
  int exponentBase;       // the biased exponent less one, before the digits' shift
};

struct ReciprocalTable {
  Reciprocal entries[kMostExactPlaces + 1];
};

constexpr ReciprocalTable MakeReciprocals() {
  ReciprocalTable table{};
  std::uint64_t divisor = 1;
  for (int places = 0; places <= kMostExactPlaces; ++places, divisor *= 5) {
    int c = 0;
    while ((std::uint64_t{1} << c) < divisor) ++c;
    // Long division of 2^(63+c) by the divisor, bit by bit.
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 1;
    for (int bit = 0; bit < 63 + c; ++bit) {
      remainder <<= 1;
      quotient <<= 1;
      if (remainder >= divisor) {
        remainder -= divisor;
        quotient |= 1;
      }
    }
    if (remainder != 0) ++quotient;
    // With the digits shifted up by shift and top the product's highest bit, the quotient's
    // 54 bits are P >> (73 + top), and the value is their upper 53 bits times
    // 2^(11 + top - shift - c - places): as a double's field, the biased exponent
    // 1023 + 63 + top - shift - c - places, less one for the leading bit of the rounded
    // mantissa, which adds it back.
    table.entries[places] = Reciprocal{quotient, divisor, c, 1023 + 62 - c - places};
  }
  return table;
}

inline constexpr ReciprocalTable kReciprocals = MakeReciprocals();

// The high 64 bits of a * b. On 32-bit x86 a short text's digits, shifted up, have a low
// half of zeros, and the product takes two of the four 32-bit multiplications.
inline std::uint64_t HighProduct(std::uint64_t a, std::uint64_t b) {
#if defined(__i386__)
  if (static_cast<std::uint32_t>(a) == 0) {
    const std::uint64_t upper = a >> 32;
    return upper * (b >> 32) + ((upper * static_cast<std::uint32_t>(b)) >> 32);
  }
#endif
  return fast_float::full_multiplication(a, b).high;
}

// The bits of the double nearest digits / 10^places, for 0 < digits < 2^53 and places in
// [0, 22]; false, with *bits untouched, when the rounding is left open.
inline bool RoundedQuotient(std::uint64_t digits, int places, Binary64* bits) {
  const Reciprocal& reciprocal = kReciprocals.entries[places];
  const int shift = __builtin_clzll(digits);
  const std::uint64_t high = HighProduct(digits << shift, reciprocal.factor);
  const int top = static_cast<int>(high >> 63);
  const int dropped = 9 + top;                     // the high word's bits below the rounding bit
  const std::uint64_t quotient = high >> dropped;  // 54 bits
  if ((high & ((std::uint64_t{1} << dropped) - 1)) == 0 && places != 0) {
    // Exact when quotient * 5^places is the digits times 2^(shift + c - 10 - top); both
    // are below 2^106 and differ by less than 2 * 5^places < 2^53 unless equal, so their
    // low 64 bits tell.
    const int up = shift + reciprocal.scale - 10 - top;  // 0 <= up <= 105
    const std::uint64_t scaled = up < 64 ? digits << up : 0;
    if (quotient * reciprocal.divisor != scaled) return false;
  }
  const std::uint64_t mantissa = (quotient + 1) >> 1;  // in [2^52, 2^53]
  *bits = (static_cast<Binary64>(reciprocal.exponentBase + top - shift) << 52) + mantissa;
  return true;
}

}  // namespace numbers

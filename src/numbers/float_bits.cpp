#include "float_bits.h"

namespace numbers {
namespace {

// binary64: 1 sign bit, 11 exponent bits (bias 1023), 52 fraction bits.
constexpr int kDoubleFractionBits = 52;
constexpr int kDoubleBias = 1023;
constexpr std::uint32_t kDoubleExponentMask = 0x7FF;
constexpr Binary64 kDoubleFractionMask = (Binary64{1} << kDoubleFractionBits) - 1;
constexpr Binary64 kDoubleSign = Binary64{1} << 63;
constexpr Binary64 kDoubleMagnitudeMask = ~kDoubleSign;
constexpr Binary64 kDoubleInfinity = Binary64{kDoubleExponentMask} << kDoubleFractionBits;

// binary32: 1 sign bit, 8 exponent bits (bias 127), 23 fraction bits.
constexpr int kSingleFractionBits = 23;
constexpr int kSingleBias = 127;
constexpr std::uint32_t kSingleExponentMask = 0xFF;
constexpr Binary32 kSingleFractionMask = (Binary32{1} << kSingleFractionBits) - 1;
constexpr Binary32 kSingleSign = Binary32{1} << 31;
constexpr Binary32 kSingleInfinity = kSingleExponentMask << kSingleFractionBits;
constexpr Binary32 kSingleQuietBit = Binary32{1} << (kSingleFractionBits - 1);
constexpr int kSingleMinNormalExponent = 1 - kSingleBias;  // -126
constexpr int kSingleMaxExponent = kSingleBias;            // 127

// The fraction bits a double has beyond a float's.
constexpr int kNarrowedBits = kDoubleFractionBits - kSingleFractionBits;  // 29

// x87 extended: 15 exponent bits (bias 16383), a 64-bit significand with its leading bit.
constexpr int kExtendedBias = 16383;
constexpr std::uint16_t kExtendedExponentMask = 0x7FFF;
constexpr std::uint16_t kExtendedSign = 0x8000;
constexpr std::uint64_t kExtendedLeadingBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kExtendedQuietBit = std::uint64_t{1} << 62;
// The significand's bits below a double's fraction.
constexpr int kExtendedWiderBits = 63 - kDoubleFractionBits;  // 11

int DoubleExponentField(Binary64 value) {
  return static_cast<int>((value >> kDoubleFractionBits) & kDoubleExponentMask);
}

bool IsNaN(Binary64 value) { return (value & kDoubleMagnitudeMask) > kDoubleInfinity; }

// Position of the highest set bit of a nonzero value.
int HighestBit(std::uint64_t value) { return 63 - __builtin_clzll(value); }

}  // namespace

Binary64 Widen(Binary32 value) {
  const Binary64 sign = static_cast<Binary64>(value & kSingleSign) << 32;
  const int field = static_cast<int>((value >> kSingleFractionBits) & kSingleExponentMask);
  const Binary64 fraction = value & kSingleFractionMask;
  if (field == static_cast<int>(kSingleExponentMask)) {  // an infinity or a NaN
    return sign | kDoubleInfinity | (fraction << kNarrowedBits);
  }
  if (field == 0) {
    if (fraction == 0) return sign;
    // A subnormal float, fraction x 2^-149, is a normal double: its leading bit becomes
    // the implicit one.
    const int leading = HighestBit(fraction);
    const int exponent = leading + kSingleMinNormalExponent - kSingleFractionBits;
    const Binary64 rest = (fraction << (kDoubleFractionBits - leading)) & kDoubleFractionMask;
    return sign | (static_cast<Binary64>(exponent + kDoubleBias) << kDoubleFractionBits) | rest;
  }
  const int exponent = field - kSingleBias;
  return sign | (static_cast<Binary64>(exponent + kDoubleBias) << kDoubleFractionBits) |
         (fraction << kNarrowedBits);
}

Binary32 Narrow(Binary64 value) {
  const Binary32 sign = static_cast<Binary32>(value >> 32) & kSingleSign;
  const int field = DoubleExponentField(value);
  const Binary64 fraction = value & kDoubleFractionMask;
  if (field == static_cast<int>(kDoubleExponentMask)) {
    if (fraction == 0) return sign | kSingleInfinity;
    return sign | kSingleInfinity | kSingleQuietBit |
           static_cast<Binary32>(fraction >> kNarrowedBits);
  }
  // Zero, and every subnormal double: below half the smallest float subnormal.
  if (field == 0) return sign;

  const int exponent = field - kDoubleBias;  // of the leading bit
  if (exponent > kSingleMaxExponent) return sign | kSingleInfinity;
  // The bits dropped: those beyond a float's fraction, and for a float subnormal also
  // those below its smallest place, 2^-149.
  const int dropped = exponent >= kSingleMinNormalExponent
                          ? kNarrowedBits
                          : kNarrowedBits + (kSingleMinNormalExponent - exponent);
  // 53 dropped bits leave nothing: the value lies in [2^-150, 2^-149) and rounds to zero
  // or to the smallest subnormal; below that it rounds to zero.
  constexpr int kSignificandBits = kDoubleFractionBits + 1;
  if (dropped > kSignificandBits) return sign;
  const Binary64 significand = fraction | (Binary64{1} << kDoubleFractionBits);
  std::uint64_t kept = significand >> dropped;
  const Binary64 rest = significand & ((Binary64{1} << dropped) - 1);
  const Binary64 half = Binary64{1} << (dropped - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;

  if (exponent < kSingleMinNormalExponent) {
    // Subnormal, or rounded up to the smallest normal float (kept == 2^23).
    return sign | static_cast<Binary32>(kept);
  }
  // kept holds the leading bit at 2^23, which adds one to the exponent field; a carry to
  // 2^24 moves on to the next exponent, and from the largest one to the infinity.
  return sign | ((static_cast<Binary32>(exponent + kSingleBias - 1) << kSingleFractionBits) +
                 static_cast<Binary32>(kept));
}

bool TruncateToInt64(Binary64 value, std::int64_t* whole) {
  const int exponent = DoubleExponentField(value) - kDoubleBias;  // of the leading bit
  constexpr int kSigned64Exponent = 63;
  const bool negative = (value & kDoubleSign) != 0;
  if (exponent >= kSigned64Exponent) {
    // Only -2^63 itself is in range.
    if (!negative ||
        (value & kDoubleMagnitudeMask) != (Binary64{kDoubleBias + 63} << kDoubleFractionBits)) {
      return false;
    }
  }
  std::uint64_t magnitude = 0;  // below 1 the value truncates to 0
  if (exponent >= 0) {
    const Binary64 significand =
        (value & kDoubleFractionMask) | (Binary64{1} << kDoubleFractionBits);
    magnitude = exponent >= kDoubleFractionBits ? significand << (exponent - kDoubleFractionBits)
                                                : significand >> (kDoubleFractionBits - exponent);
  }
  // Two's complement, in unsigned arithmetic so that -2^63 is defined.
  const std::uint64_t bits = negative ? 0 - magnitude : magnitude;
  std::memcpy(whole, &bits, sizeof bits);
  return true;
}

bool IsGreater(Binary64 a, Binary64 b) {
  if (IsNaN(a) || IsNaN(b)) return false;
  // Sign and magnitude to one signed scale on which both zeros are 0.
  const auto ordered = [](Binary64 value) {
    const auto magnitude = static_cast<std::int64_t>(value & kDoubleMagnitudeMask);
    return (value & kDoubleSign) != 0 ? -magnitude : magnitude;
  };
  return ordered(a) > ordered(b);
}

Extended ToExtended(Binary64 value) {
  const auto sign = static_cast<std::uint16_t>((value & kDoubleSign) != 0 ? kExtendedSign : 0);
  const int field = DoubleExponentField(value);
  const Binary64 fraction = value & kDoubleFractionMask;
  if (field == static_cast<int>(kDoubleExponentMask)) {
    const std::uint64_t payload = fraction << kExtendedWiderBits;
    return {kExtendedLeadingBit | (fraction != 0 ? kExtendedQuietBit | payload : 0),
            static_cast<std::uint16_t>(sign | kExtendedExponentMask)};
  }
  if (field == 0) {
    if (fraction == 0) return {0, sign};
    // fraction x 2^-1074, normalised: its leading bit moves to bit 63.
    const int leading = HighestBit(fraction);
    const int exponent = leading - (kDoubleBias - 1) - kDoubleFractionBits;
    return {fraction << (63 - leading),
            static_cast<std::uint16_t>(sign | (exponent + kExtendedBias))};
  }
  return {kExtendedLeadingBit | (fraction << kExtendedWiderBits),
          static_cast<std::uint16_t>(sign | (field - kDoubleBias + kExtendedBias))};
}

}  // namespace numbers

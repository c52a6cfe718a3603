#include "two_decimals.h"

#include <cstdint>

namespace numbers {
namespace {

// binary32: 1 sign bit, 8 exponent bits (bias 127), 23 fraction bits.
constexpr int kFractionBits = 23;
constexpr int kBias = 127;
constexpr std::uint32_t kExponentMask = 0xFF;
constexpr std::uint32_t kFractionMask = (std::uint32_t{1} << kFractionBits) - 1;

constexpr char kInfinity[] = "inf";
constexpr char kNaN[] = "nan";

// Whole numbers up to 2^128 in base 10^9, least significant limb first: 2^128 < 10^45.
constexpr std::uint32_t kLimbBase = 1000000000;
constexpr int kLimbDigits = 9;
constexpr int kLimbCapacity = 5;
// A limb (< 2^30) times 2^28, plus a carry, stays below 2^64.
constexpr int kLargestDoubling = 28;

char* WriteText(char* out, const char* text) {
  while (*text != '\0') *out++ = *text++;
  return out;
}

// The digits of limb, exactly width of them (leading zeros included).
char* WriteDigits(char* out, std::uint32_t limb, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + limb % 10);
    limb /= 10;
  }
  return out + width;
}

// The digits of limb without leading zeros; "0" for 0.
char* WriteLeadingLimb(char* out, std::uint32_t limb) {
  int width = 1;
  for (std::uint32_t rest = limb / 10; rest != 0; rest /= 10) ++width;
  return WriteDigits(out, limb, width);
}

// The decimal digits of value x 2^shift (value < 2^24, shift <= 104), without leading zeros.
char* WriteWhole(char* out, std::uint32_t value, int shift) {
  std::uint32_t limbs[kLimbCapacity] = {value % kLimbBase, value / kLimbBase};
  int count = limbs[1] != 0 ? 2 : 1;
  while (shift > 0) {
    const int step = shift < kLargestDoubling ? shift : kLargestDoubling;
    shift -= step;
    std::uint64_t carry = 0;
    for (int i = 0; i < count; ++i) {
      const std::uint64_t scaled = (static_cast<std::uint64_t>(limbs[i]) << step) + carry;
      limbs[i] = static_cast<std::uint32_t>(scaled % kLimbBase);
      carry = scaled / kLimbBase;
    }
    // Each step multiplies by less than 10^9: one limb more at most.
    if (carry != 0) limbs[count++] = static_cast<std::uint32_t>(carry);
  }
  out = WriteLeadingLimb(out, limbs[count - 1]);
  for (int i = count - 2; i >= 0; --i) out = WriteDigits(out, limbs[i], kLimbDigits);
  return out;
}

}  // namespace

std::size_t WriteTwoDecimals(Binary32 value, char (&text)[kTwoDecimalsCapacity]) {
  char* out = text;
  if ((value >> 31) != 0) *out++ = '-';
  const std::uint32_t field = (value >> kFractionBits) & kExponentMask;
  const std::uint32_t fraction = value & kFractionMask;

  if (field == kExponentMask) {
    out = WriteText(out, fraction == 0 ? kInfinity : kNaN);
  } else {
    // value = significand x 2^exponent, exactly.
    const std::uint32_t significand =
        field == 0 ? fraction : fraction | (std::uint32_t{1} << kFractionBits);
    const int exponent = (field == 0 ? 1 : static_cast<int>(field)) - kBias - kFractionBits;
    std::uint32_t hundredths = 0;
    if (exponent >= 0) {
      out = WriteWhole(out, significand, exponent);
    } else {
      // The whole part, and the hundredths of the part below it rounded to nearest, ties
      // to even. The value times 100 rounds as its hundredths do, 100 being even. Beyond 63
      // places the part times 100 (below 2^31) is less than half a unit: 0 hundredths.
      const int places = -exponent;
      std::uint32_t whole = 0;
      if (places < 64) {
        const std::uint64_t unit = std::uint64_t{1} << places;
        whole = static_cast<std::uint32_t>(std::uint64_t{significand} >> places);
        const std::uint64_t scaled = (significand & (unit - 1)) * std::uint64_t{100};
        auto rounded = static_cast<std::uint32_t>(scaled >> places);
        const std::uint64_t rest = scaled & (unit - 1);
        const std::uint64_t half = unit >> 1;
        if (rest > half || (rest == half && (rounded & 1) != 0)) ++rounded;
        if (rounded == 100) {
          ++whole;
          rounded = 0;
        }
        hundredths = rounded;
      }
      out = WriteLeadingLimb(out, whole);
    }
    *out++ = '.';
    out = WriteDigits(out, hundredths, 2);
  }
  *out = '\0';
  return static_cast<std::size_t>(out - text);
}

}  // namespace numbers

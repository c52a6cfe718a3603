// The integer-only IEEE 754 operations against what the hardware does in its default state
// (SSE2 conversions and x87 loads of this native build): tables of edge values and seeded
// random samples.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "numbers/float_bits.h"

namespace {

using numbers::Binary32;
using numbers::Binary64;

double DoubleOf(Binary64 bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

Binary64 BitsOfDouble(double value) { return numbers::BitsAt(value); }

// cvtsd2ss: round to nearest, ties to even, an infinity beyond float's range.
Binary32 HardwareNarrow(Binary64 bits) {
  const float narrowed = _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(DoubleOf(bits))));
  Binary32 result;
  std::memcpy(&result, &narrowed, sizeof result);
  return result;
}

Binary64 HardwareWiden(Binary32 bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return BitsOfDouble(_mm_cvtsd_f64(_mm_cvtss_sd(_mm_setzero_pd(), _mm_set_ss(value))));
}

// Doubles of every kind: edge values, then random ones near and inside float's range, then
// random bit patterns of all kinds.
std::vector<Binary64> DoubleSample() {
  std::vector<Binary64> sample;
  const double edges[] = {0.0,
                          -0.0,
                          1.0,
                          3.09,
                          3.1,
                          0x1p-1074,
                          0x1p-1022,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          static_cast<double>(std::numeric_limits<float>::max()),
                          0x1.ffffffp127,          // float max + half its last place: a tie
                          0x1.fffffefffffffp127,   // just below the tie
                          0x1p-126,                // float's smallest normal
                          0x1.fffffcp-127,         // float's largest subnormal
                          0x1.fffffep-127,         // halfway to the smallest normal
                          0x1p-149,                // float's smallest subnormal
                          0x1p-150,                // half of it: ties to zero
                          0x1.0000000000001p-150,  // above half: rounds up
                          0x1.8p-149,              // 1.5 places: ties to 2
                          0x1p-151,
                          1.0 + 0x1p-24,     // a tie between 1 and the next float
                          1.0 + 0x1.8p-23};  // a tie rounding up to even
  for (double edge : edges) sample.push_back(BitsOfDouble(edge));
  std::mt19937_64 random(20261231);
  for (int i = 0; i < 200000; ++i) {
    const Binary64 fraction = random() & ((Binary64{1} << 52) - 1);
    const auto exponent = static_cast<Binary64>(1023 - 160 + static_cast<int>(random() % 300));
    const Binary64 sign = (random() & 1) << 63;
    sample.push_back(sign | (exponent << 52) | fraction);
    // Ties and their neighbours, where the dropped 29 bits are 100...0 give or take one.
    const Binary64 tie = (fraction & ~((Binary64{1} << 29) - 1)) | (Binary64{1} << 28);
    sample.push_back(sign | (exponent << 52) | (tie + (random() % 3) - 1));
    sample.push_back(random());
  }
  return sample;
}

TEST(FloatBits, NarrowRoundsAsTheHardwareDoes) {
  for (Binary64 bits : DoubleSample()) {
    ASSERT_EQ(numbers::Narrow(bits), HardwareNarrow(bits)) << std::hexfloat << DoubleOf(bits);
  }
}

TEST(FloatBits, WidenIsExact) {
  std::mt19937 random(20261231);
  const Binary32 edges[] = {0,           0x80000000u, 1,           0x807FFFFFu, 0x00800000u,
                            0x7F7FFFFFu, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0x3F800000u};
  for (Binary32 bits : edges) EXPECT_EQ(numbers::Widen(bits), HardwareWiden(bits)) << bits;
  for (int i = 0; i < 1000000; ++i) {
    Binary32 bits = random();
    if ((bits & 0x7F800000u) == 0x7F800000u) bits |= 0x00400000u;  // the hardware quiets NaNs
    ASSERT_EQ(numbers::Widen(bits), HardwareWiden(bits)) << std::hex << bits;
  }
}

TEST(FloatBits, ToExtendedIsTheX87ImageOfTheDouble) {
  for (Binary64 bits : DoubleSample()) {
    if (std::isnan(DoubleOf(bits))) continue;  // a signalling NaN would be quieted by the load
    const long double loaded = DoubleOf(bits);
    const numbers::Extended image = numbers::ToExtended(bits);
    ASSERT_EQ(std::memcmp(&image, &loaded, 10), 0) << std::hexfloat << DoubleOf(bits);
  }
}

TEST(FloatBits, IsGreaterComparesAsIeee754) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double a, b;
    bool greater;
  } cases[] = {
      {3.1, 3.09, true},  {3.09, 3.09, false},     {3.0899999141693115, 3.09, false},
      {-1.0, -2.0, true}, {-2.0, -1.0, false},     {0.0, -0.0, false},
      {-0.0, 0.0, false}, {0x1p-1074, -0.0, true}, {-0x1p-1074, 0.0, false},
      {inf, 3.09, true},  {-inf, 3.09, false},     {nan, 3.09, false},
      {3.09, nan, false}, {1.0, -inf, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numbers::IsGreater(BitsOfDouble(c.a), BitsOfDouble(c.b)), c.greater)
        << c.a << " > " << c.b;
  }
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    const Binary64 a = random();
    const Binary64 b = i % 2 == 0 ? random() : a ^ (random() & 0xFF);
    ASSERT_EQ(numbers::IsGreater(a, b), DoubleOf(a) > DoubleOf(b)) << a << " " << b;
  }
}

TEST(FloatBits, TruncateToInt64AsTheConversionDoesInsideItsRange) {
  for (Binary64 bits : DoubleSample()) {
    const double value = DoubleOf(bits);
    std::int64_t whole = 7;
    const bool inRange = value >= -0x1p63 && value < 0x1p63;
    ASSERT_EQ(numbers::TruncateToInt64(bits, &whole), inRange) << value;
    if (inRange) {
      ASSERT_EQ(whole, static_cast<std::int64_t>(value)) << value;
    }
  }
}

}  // namespace

// The two-decimal writer against the standard library's std::to_chars (fixed, two
// decimals) on a table of edge values and a seeded random sample of float bit patterns.
// scripts/prove-two-decimals compares all 2^32 of them.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "numbers/two_decimals.h"

namespace {

std::string Written(numbers::Binary32 bits) {
  char text[numbers::kTwoDecimalsCapacity];
  std::memset(text, 'X', sizeof text);
  const std::size_t length = numbers::WriteTwoDecimals(bits, text);
  EXPECT_EQ(text[length], '\0');
  return text;
}

std::string Reference(numbers::Binary32 bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                    std::chars_format::fixed, 2);
  return std::string(text, result.ptr);
}

TEST(TwoDecimals, WritesAsToChars) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {3.09f, "3.09"},
      {2.5f, "2.50"},
      {0.0f, "0.00"},
      {-0.0f, "-0.00"},
      {-0.001f, "-0.00"},  // a negative sign bit, whatever the value rounds to
      {0.125f, "0.12"},    // an exact tie: to even
      {0.375f, "0.38"},
      {0.015f, "0.01"},  // its float lies just below the tie
      {0.995f, "1.00"},  // its float lies just above: carried into the whole part
      {9.999f, "10.00"},
      {0x1p-149f, "0.00"},
      {16777216.0f, "16777216.00"},
      {3.4028235e38f, "340282346638528859811704183484516925440.00"},
      {-3.4028235e38f, "-340282346638528859811704183484516925440.00"},
  };
  for (const auto& c : cases) {
    numbers::Binary32 bits;
    std::memcpy(&bits, &c.value, sizeof bits);
    EXPECT_EQ(Written(bits), c.text) << c.text;
    EXPECT_EQ(Written(bits), Reference(bits)) << c.text;
  }
  // The special values, by their bits.
  for (numbers::Binary32 bits : {0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xFFC00001u, 0x7F800001u}) {
    EXPECT_EQ(Written(bits), Reference(bits)) << std::hex << bits;
  }
}

TEST(TwoDecimals, AgreesWithToCharsOnARandomSample) {
  std::mt19937 random(20261231);
  for (int i = 0; i < 300000; ++i) {
    // Half of them with small exponents, where the decimals are not all zero.
    numbers::Binary32 bits = random();
    if (i % 2 == 0) bits = (bits & 0x807FFFFFu) | ((100 + random() % 60) << 23);
    ASSERT_EQ(Written(bits), Reference(bits)) << std::hex << bits;
  }
}

}  // namespace

// The one-multiplication rounding of short decimals against fast_float's Eisel-Lemire step,
// which rounds every such quotient correctly, over every place count it takes: all small
// digit values, the multiples of 5^places (whose quotients are exact), the largest values
// and values of every magnitude; then whole texts of those shapes against glibc's strtod.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "numbers/exact_quotient.h"
#include "numbers/parse.h"

namespace {

numbers::Binary64 EiselLemire(std::uint64_t digits, int places) {
  const fast_float::adjusted_mantissa am =
      fast_float::compute_float<fast_float::binary_format<double>>(-places, digits);
  return am.mantissa | (static_cast<numbers::Binary64>(am.power2) << 52);
}

std::uint64_t PowerOfFive(int places) {
  std::uint64_t power = 1;
  for (int i = 0; i < places; ++i) power *= 5;
  return power;
}

// Checks one quotient; true when it was taken here, not left open.
bool Check(std::uint64_t digits, int places) {
  numbers::Binary64 bits = 0;
  if (!numbers::RoundedQuotient(digits, places, &bits)) return false;
  const numbers::Binary64 expected = EiselLemire(digits, places);
  if (bits != expected) {
    ADD_FAILURE() << digits << " / 10^" << places << ": " << std::hex << bits << " instead of "
                  << expected;
  }
  return true;
}

TEST(RoundedQuotient, RoundsAsTheEiselLemireStep) {
  std::mt19937_64 random(20261231);
  for (int places = 0; places <= numbers::kMostExactPlaces; ++places) {
    SCOPED_TRACE(places);
    const std::uint64_t power = PowerOfFive(places);
    std::uint64_t open = 0;
    for (std::uint64_t digits = 1; digits < (1u << 16); ++digits) open += !Check(digits, places);
    // Short texts of three places or fewer are never left open.
    if (places <= 3) {
      EXPECT_EQ(open, 0u);
    }
    // An exact quotient is always taken ("12.5", "0.25"): the smallest and the largest
    // multiples of 5^places below 2^53.
    const std::uint64_t most = (numbers::kExactDigitsLimit - 1) / power;
    for (std::uint64_t multiple = 1; multiple <= most; ++multiple) {
      EXPECT_TRUE(Check(multiple * power, places)) << multiple << " * 5^" << places;
      if (multiple == (1u << 14) && most > (1u << 15)) multiple = most - (1u << 14);
    }
    for (std::uint64_t digits = numbers::kExactDigitsLimit - 4096;
         digits < numbers::kExactDigitsLimit; ++digits) {
      Check(digits, places);
    }
    for (int i = 0; i < 20000; ++i) {
      const std::uint64_t digits = random() >> (11 + random() % 53);
      if (digits != 0) Check(digits, places);
    }
  }
}

// The shapes of a drawing's numbers, as whole texts: every value below 20000 with up to
// seven places, leading zeros included ("0.00125", "1.25", "125").
TEST(RoundedQuotient, ShortTextsParseAsStrtod) {
  char text[32];
  for (int places = 0; places <= 7; ++places) {
    for (unsigned value = 0; value < 20000; ++value) {
      std::snprintf(text, sizeof text, "%0*u", places + 1, value);
      if (places > 0) {
        const std::size_t length = std::strlen(text);
        std::memmove(text + length - places + 1, text + length - places, places + 1);
        text[length - places] = '.';
      }
      const double expected = std::strtod(text, nullptr);
      numbers::Binary64 bits;
      std::memcpy(&bits, &expected, sizeof bits);
      ASSERT_EQ(numbers::ParseDecimal(text), bits) << text;
    }
  }
}

}  // namespace

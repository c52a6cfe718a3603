// vxAtoI against a model of atol with a 32-bit accumulator: the value wraps modulo 2^32 and
// the sign is applied last; and, where nothing wraps, against glibc's atol itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VexilonDll.h"
#include "check.h"

namespace {

// The value of the text's digits modulo 2^32, signed; the count of digits read.
std::int64_t WrappedValue(const std::string& text, std::size_t* digits) {
  std::size_t i = 0;
  while (i < text.size() && fuzzcheck::IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr std::uint64_t kModulus = std::uint64_t{1} << 32;
  std::uint64_t value = 0;
  *digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++*digits) {
    value = (value * 10 + static_cast<std::uint64_t>(text[i] - '0')) % kModulus;
  }
  if (negative) value = (kModulus - value) % kModulus;
  // Two's complement reading of the low 32 bits.
  return value >= kModulus / 2
             ? static_cast<std::int64_t>(value) - static_cast<std::int64_t>(kModulus)
             : static_cast<std::int64_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fuzzcheck;
  const std::string text = TextOf(data, size);
  std::size_t digits = 0;
  const std::int64_t expected = WrappedValue(text, &digits);
  const int got = vxAtoI(text.c_str());
  Require(got == expected, "vxAtoI differs from the 32-bit wrap", text);
  constexpr std::size_t kDigitsThatNeverWrap = 9;
  if (digits <= kDigitsThatNeverWrap) {
    Require(got == std::atol(text.c_str()), "vxAtoI differs from atol", text);
  }
  return 0;
}

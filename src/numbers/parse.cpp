#include "parse.h"

#include <fast_float/fast_float.h>

#include <cstdint>
#include <cstring>

namespace numbers {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes available from text: up to maxLength, stopping at the first NUL.
std::size_t BoundedLength(const char* text, std::size_t maxLength) {
  std::size_t n = 0;
  while (n < maxLength && text[n] != '\0') ++n;
  return n;
}

constexpr Binary64 kSignBit = Binary64{1} << 63;

// The number that starts at first (a digit, or a full stop and a digit), by fast_float's
// own steps less its Clinger fast path: that path multiplies or divides in floating point,
// and its rounding follows the FPU's precision and rounding mode. The Eisel-Lemire step
// and the digit comparison behind it work on integers and round correctly on their own
// for every input; fast_float's from_chars takes the same steps when the fast path does
// not apply.
Binary64 ParseUnsigned(const char* first, const char* last) {
  using Format = fast_float::binary_format<double>;
  fast_float::parsed_number_string number = fast_float::parse_number_string(
      first, last, fast_float::parse_options{fast_float::chars_format::general});
  if (!number.valid) return 0;  // not reached: the caller saw a mantissa digit

  fast_float::adjusted_mantissa am =
      fast_float::compute_float<Format>(number.exponent, number.mantissa);
  if (number.too_many_digits && am.power2 >= 0 &&
      am != fast_float::compute_float<Format>(number.exponent, number.mantissa + 1)) {
    am = fast_float::compute_error<Format>(number.exponent, number.mantissa);
  }
  if (am.power2 < 0) am = fast_float::digit_comp<double>(number, am);

  double value = 0;
  fast_float::to_float(false, am, value);
  return BitsAt(value);
}

}  // namespace

Binary64 ParseDecimal(const char* text, std::size_t maxLength) {
  const char* p = text;
  const char* const end = text + BoundedLength(text, maxLength);
  while (p < end && IsBlank(*p)) ++p;

  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }

  // A mantissa digit must come first, or a full stop and then one. This also keeps out
  // the "inf" and "nan" forms. From there on, fast_float reads exactly this form (digits
  // with at most one full stop, an exponent only with digits).
  const bool startsNumber = p < end && (IsDigit(*p) || (*p == '.' && p + 1 < end && IsDigit(p[1])));
  if (!startsNumber) return 0;
  const Binary64 magnitude = ParseUnsigned(p, end);
  return negative ? magnitude | kSignBit : magnitude;
}

std::int32_t ParseInteger(const char* text) {
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  std::uint32_t value = 0;  // unsigned, so the wrap modulo 2^32 is defined
  for (; IsDigit(*p); ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
  if (negative) value = 0u - value;
  std::int32_t result;
  std::memcpy(&result, &value, sizeof result);
  return result;
}

}  // namespace numbers

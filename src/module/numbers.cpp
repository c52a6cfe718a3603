#include "numbers.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "VexilonDll.h"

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

// The decimal power of a number in the form ParseDecimal reads, begun at its first mantissa
// character: the position of its leading nonzero digit plus its exponent (saturated far
// beyond any double). Only its sign is used: it tells an overflow from an underflow.
long long DecimalMagnitude(const char* p, const char* end) {
  bool seenPoint = false;
  bool seenNonzero = false;
  long long integerDigits = 0;
  long long leadingFractionZeros = 0;
  for (; p < end; ++p) {
    if (IsDigit(*p)) {
      if (!seenPoint) {
        if (seenNonzero || *p != '0') {
          seenNonzero = true;
          ++integerDigits;
        }
      } else if (!seenNonzero) {
        if (*p == '0') {
          ++leadingFractionZeros;
        } else {
          seenNonzero = true;
        }
      }
    } else if (*p == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  const long long magnitude = integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1);

  // The exponent counts only when digits follow its letter (and optional sign).
  long long exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool exponentNegative = false;
    if (q < end && (*q == '+' || *q == '-')) {
      exponentNegative = *q == '-';
      ++q;
    }
    constexpr long long kSaturated = 1000000000LL;
    for (; q < end && IsDigit(*q); ++q) {
      if (exponent < kSaturated) exponent = exponent * 10 + (*q - '0');
    }
    if (exponentNegative) exponent = -exponent;
  }
  return magnitude + exponent;
}

}  // namespace

double ParseDecimal(const char* text, std::size_t maxLength) {
  const char* p = text;
  const char* const end = text + BoundedLength(text, maxLength);
  while (p < end && IsBlank(*p)) ++p;

  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }

  // A mantissa digit must come first, or a full stop and then one. This also keeps out
  // the "inf" and "nan" forms that from_chars would read. From there on, from_chars reads
  // exactly this form (digits with at most one full stop, an exponent only with digits)
  // and rounds correctly.
  const bool startsNumber = p < end && (IsDigit(*p) || (*p == '.' && p + 1 < end && IsDigit(p[1])));
  if (!startsNumber) return 0.0;

  double value = 0.0;
  const auto result = std::from_chars(p, end, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = DecimalMagnitude(p, end) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result.ec != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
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

extern "C" int VXAPI vxAtoI(const char* text) { return numbers::ParseInteger(text); }

extern "C" double VXAPI vxAtoF(const char* text) { return numbers::ParseDecimal(text, SIZE_MAX); }

#include "parse.h"

#include <fast_float/fast_float.h>

#include <cstdint>
#include <cstring>

#include "exact_quotient.h"

namespace numbers {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

unsigned DigitValue(char c) { return static_cast<unsigned char>(c - '0'); }

// How far a text may be read. Every step of the parse asks before it reads a byte; the
// grammar ends at the first character that cannot continue a number, and a NUL is none.
//
// A terminated text is read up to the first character that ends the number, its
// terminator at the latest: no byte beyond that is touched, so no bound is needed, and
// none is walked to first.
struct TerminatedText {
  static bool Has(const char*) { return true; }
  static bool HasEight(const char*) { return false; }
};

// A text of known length, which may lack its terminator: never read at or past end.
struct BoundedText {
  const char* end;
  bool Has(const char* p) const { return p != end; }
  bool HasEight(const char* p) const { return end - p >= 8; }
};

constexpr Binary64 kSignBit = Binary64{1} << 63;

// The most significant digits fast_float's rounding steps take as one integer; a number
// with more is rounded from its first 19 and, when those leave it open, from all of them.
constexpr std::int64_t kMantissaDigits = 19;
constexpr std::uint64_t kSmallestNineteenDigits = 1000000000000000000;
// An exponent's digits are taken while the value stays far inside the int64 range; any
// exponent beyond that gives an infinity or a zero all the same.
constexpr std::int64_t kExponentCap = 0x10000000;

constexpr int kFractionBits = 52;

// The decimal form as read: where its digits lie, and its value as digits and a power of ten.
struct DecimalText {
  const char* integer;  // the integer digits: [integer, endInteger)
  const char* endInteger;
  const char* fraction;     // the digits after the full stop, [fraction, endFraction); null
  const char* endFraction;  // when there is no full stop
  std::uint64_t digits;     // every digit as one integer (wrapped beyond 19 of them)
  std::int64_t exponent;    // the written exponent less the number of fraction digits
  std::int64_t written;     // the written exponent
};

// On x64 the common path runs fastest as one function: the tokenizer and the rounding step
// inlined into the parse, the text's pieces handed over by value, so that they stay in
// registers, and the long and close cases out of line. With the eight registers of 32-bit
// x86 the pieces are spilled either way, and the parse runs faster with the rounding step
// called and the pieces handed over in memory.
#if defined(__x86_64__)
#define VX_COMMON_PATH [[gnu::always_inline]] inline
#define VX_OUT_OF_LINE [[gnu::noinline]]
using DecimalTextArgument = DecimalText;
#else
#define VX_COMMON_PATH
#define VX_OUT_OF_LINE
using DecimalTextArgument = const DecimalText&;
#endif

// Appends the digits at p to value (as value * 10 + digit each), and moves p past them.
template <class Reach>
std::uint64_t AppendDigits(const char*& p, Reach reach, std::uint64_t value) {
  while (reach.HasEight(p) && fast_float::is_made_of_eight_digits_fast(p)) {
    value = value * 100000000 + fast_float::parse_eight_digits_unrolled(p);
    p += 8;
  }
  while (reach.Has(p) && IsDigit(*p)) {
    value = value * 10 + DigitValue(*p);
    ++p;
  }
  return value;
}

// Reads the decimal form at p: digits with at most one full stop, then an exponent ("e" or
// "E", an optional sign, digits) when it has digits; false when there is no digit before
// the exponent.
template <class Reach>
VX_COMMON_PATH bool ReadDecimal(const char* p, Reach reach, DecimalText* text) {
  text->integer = p;
  text->digits = AppendDigits(p, reach, 0);
  text->endInteger = p;
  text->fraction = nullptr;
  text->endFraction = nullptr;
  text->exponent = 0;
  if (reach.Has(p) && *p == '.') {
    ++p;
    text->fraction = p;
    text->digits = AppendDigits(p, reach, text->digits);
    text->endFraction = p;
    text->exponent = text->fraction - p;
  }
  if (text->endInteger == text->integer && text->endFraction == text->fraction) return false;

  text->written = 0;
  if (reach.Has(p) && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = false;
    if (reach.Has(p) && (*p == '-' || *p == '+')) {
      negative = *p == '-';
      ++p;
    }
    std::int64_t written = 0;
    for (; reach.Has(p) && IsDigit(*p); ++p) {
      if (written < kExponentCap) written = 10 * written + DigitValue(*p);
    }
    text->written = negative ? -written : written;
    text->exponent += text->written;
  }
  return true;
}

// A number of more than 19 significant digits, or one whose first digits leave the
// rounding open: fast_float's own sequence, from the pieces it tokenizes into. The digit
// count, the first 19 significant digits and their power of ten as its tokenizer makes
// them; then the Eisel-Lemire step, the error bound of a truncated mantissa, and the
// comparison with every digit.
VX_OUT_OF_LINE Binary64 RoundedLongOrClose(DecimalTextArgument text) {
  using Format = fast_float::binary_format<double>;
  fast_float::parsed_number_string number;
  number.valid = true;
  number.integer =
      fast_float::byte_span(text.integer, static_cast<std::size_t>(text.endInteger - text.integer));
  if (text.fraction != nullptr) {
    number.fraction = fast_float::byte_span(
        text.fraction, static_cast<std::size_t>(text.endFraction - text.fraction));
  }
  number.mantissa = text.digits;
  number.exponent = text.exponent;
  std::int64_t digitCount = (text.endInteger - text.integer) + (text.endFraction - text.fraction);
  if (digitCount > kMantissaDigits) {
    // Leading zeros are not significant.
    const char* const end = text.fraction != nullptr ? text.endFraction : text.endInteger;
    for (const char* q = text.integer; q != end && (*q == '0' || *q == '.'); ++q) {
      if (*q == '0') --digitCount;
    }
  }
  if (digitCount > kMantissaDigits) {
    number.too_many_digits = true;
    std::uint64_t mantissa = 0;
    const char* q = text.integer;
    while (mantissa < kSmallestNineteenDigits && q != text.endInteger) {
      mantissa = mantissa * 10 + DigitValue(*q++);
    }
    if (mantissa >= kSmallestNineteenDigits) {
      number.exponent = (text.endInteger - q) + text.written;
    } else {
      q = text.fraction;
      while (mantissa < kSmallestNineteenDigits && q != text.endFraction) {
        mantissa = mantissa * 10 + DigitValue(*q++);
      }
      number.exponent = (text.fraction - q) + text.written;
    }
    number.mantissa = mantissa;
  }

  fast_float::adjusted_mantissa am =
      fast_float::compute_float<Format>(number.exponent, number.mantissa);
  if (number.too_many_digits && am.power2 >= 0 &&
      am != fast_float::compute_float<Format>(number.exponent, number.mantissa + 1)) {
    am = fast_float::compute_error<Format>(number.exponent, number.mantissa);
  }
  if (am.power2 < 0) am = fast_float::digit_comp<double>(number, am);
  return am.mantissa | (static_cast<Binary64>(am.power2) << kFractionBits);
}

// The magnitude of the number read, correctly rounded, by integer steps only. A number of
// up to 19 digits below 2^53 with no more than 22 places (every such whole number among
// them) is rounded by one multiplication (exact_quotient.h). Any other is rounded by
// fast_float's Eisel-Lemire step, which almost always settles it; the few it leaves open,
// and numbers of more than 19 digits, take fast_float's longer steps. Not fast_float's
// Clinger fast path: that multiplies or divides in floating point, and its rounding
// follows the FPU's precision and rounding mode.
VX_COMMON_PATH Binary64 RoundedMagnitude(DecimalTextArgument text) {
  using Format = fast_float::binary_format<double>;
  const std::int64_t digitCount =
      (text.endInteger - text.integer) + (text.endFraction - text.fraction);
  if (digitCount > kMantissaDigits) return RoundedLongOrClose(text);
  if (text.digits == 0) return 0;
  const std::uint64_t places = static_cast<std::uint64_t>(-text.exponent);
  Binary64 bits;
  if ((text.digits < kExactDigitsLimit) & (places <= kMostExactPlaces) &&
      RoundedQuotient(text.digits, static_cast<int>(places), &bits)) {
    return bits;
  }
  const fast_float::adjusted_mantissa am =
      fast_float::compute_float<Format>(text.exponent, text.digits);
  if (am.power2 < 0) return RoundedLongOrClose(text);
  return am.mantissa | (static_cast<Binary64>(am.power2) << kFractionBits);
}

template <class Reach>
Binary64 Parse(const char* p, Reach reach) {
  // A number's first character is above the space, every blank at or below it.
  while (reach.Has(p) && static_cast<unsigned char>(*p) <= ' ' && IsBlank(*p)) ++p;

  bool negative = false;
  if (reach.Has(p) && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }

  // A mantissa digit must come first (before or after the full stop); this also keeps out
  // the "inf" and "nan" forms.
  DecimalText text;
  if (!ReadDecimal(p, reach, &text)) return 0;
  const Binary64 magnitude = RoundedMagnitude(text);
  return negative ? magnitude | kSignBit : magnitude;
}

}  // namespace

Binary64 ParseDecimal(const char* text) { return Parse(text, TerminatedText{}); }

Binary64 ParseDecimal(const char* text, std::size_t length) {
  return Parse(text, BoundedText{text + length});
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
  for (; IsDigit(*p); ++p) value = value * 10u + DigitValue(*p);
  if (negative) value = 0u - value;
  std::int32_t result;
  std::memcpy(&result, &value, sizeof result);
  return result;
}

}  // namespace numbers

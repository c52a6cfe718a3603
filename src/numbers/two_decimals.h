// The text of a single-precision number in fixed notation with two decimals, written with
// integer operations only (see float_bits.h), for the old-version message.
#pragma once

#include <cstddef>

#include "float_bits.h"

namespace numbers {

// The longest text: a sign, the 39 integer digits of the largest float, a full stop, two
// decimals; and the terminator.
constexpr std::size_t kTwoDecimalsCapacity = 1 + 39 + 1 + 2 + 1;

// Writes value as std::to_chars(double(value), std::chars_format::fixed, 2) does: the exact
// value rounded to two decimals, ties to even; a full stop whatever the locale; "-" for
// every negative sign bit ("-0.00" too); "inf", "-inf", "nan", "-nan" for the special
// values. Always terminated. Returns the length. scripts/prove-two-decimals checks every
// float bit pattern against the standard library.
std::size_t WriteTwoDecimals(Binary32 value, char (&text)[kTwoDecimalsCapacity]);

}  // namespace numbers

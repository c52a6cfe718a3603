// The DLL's one number parser, shared by vxAtoI, vxAtoF, the font base and the version
// probe. Locale-independent by construction, and integer-only (float_bits.h), so its
// results do not depend on the floating-point state the host left.
#pragma once

#include <cstddef>
#include <cstdint>

#include "float_bits.h"

namespace numbers {

// Parses the decimal form at the start of a NUL-terminated text: blanks (space, tab, LF,
// VT, FF, CR), an optional sign, digits with at most one full stop, an optional exponent
// ("e"/"E", optional sign, digits). Parsing ends at the first character that cannot
// continue the number, and reads no byte past it (the terminator at the latest). Returns
// the bits of the correctly rounded double (to nearest, ties to even); a value beyond
// double's range gives an infinity of its sign, one below the smallest subnormal a zero of
// its sign; text without a mantissa digit gives 0.0.
Binary64 ParseDecimal(const char* text);

// The same for a text of which length bytes are readable, with or without a terminator
// among them (a value read from a resource or the registry): reads only within those
// bytes, and a NUL among them ends the text.
Binary64 ParseDecimal(const char* text, std::size_t length);

// Parses as atol does: blanks, an optional sign, decimal digits; the value wraps modulo
// 2^32 and the sign is applied last. Text without digits gives 0.
std::int32_t ParseInteger(const char* text);

}  // namespace numbers

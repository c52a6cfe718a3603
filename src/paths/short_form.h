// Naming a path that the ANSI code page cannot spell: by its short (8.3) form, which it may.
// The temporary directory and the program path are both named so.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace paths {

// Writes the ANSI text of the existing path's short (8.3) form into buffer (capacity
// bytes, terminated), but only when the code page spells that form exactly
// (platform::SpellInAnsi). Returns its length; 0 when there is no such text: nothing at
// path, a short form longer than kWidePathCapacity - 1 characters, one the code page cannot
// spell either (as on a volume that makes no short names, where the short form is the path
// itself), or one that does not fit. On 0 the buffer's contents are undefined.
std::uint32_t SpellShortForm(const platform::WideChar* path, char* buffer, std::uint32_t capacity);

}  // namespace paths

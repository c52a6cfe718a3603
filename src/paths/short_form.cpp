#include "short_form.h"

namespace paths {

std::uint32_t SpellShortForm(const platform::WideChar* path, char* buffer, std::uint32_t capacity) {
  using platform::kWidePathCapacity;
  platform::WideChar shortForm[kWidePathCapacity];
  const std::uint32_t length = platform::GetShortPath(path, shortForm, kWidePathCapacity);
  if (length == 0 || length >= kWidePathCapacity) return 0;
  return platform::SpellInAnsi(shortForm, buffer, capacity);
}

}  // namespace paths

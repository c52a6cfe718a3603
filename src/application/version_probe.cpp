#include "version_probe.h"

#include <cstdint>
#include <cstring>

#include "numbers/parse.h"
#include "platform/guards.h"

namespace application {

void NameFileVersionBlock(std::uint16_t language, std::uint16_t codePage,
                          char (&subBlock)[kFileVersionBlockCapacity]) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  const std::uint32_t table = (static_cast<std::uint32_t>(language) << 16) | codePage;
  char* out = subBlock;
  for (std::size_t i = 0; i + 1 < sizeof kStringBlockPrefix; ++i) *out++ = kStringBlockPrefix[i];
  for (std::size_t i = 0; i < kTableNameDigits; ++i) {
    *out++ = kHexDigits[(table >> (4 * (kTableNameDigits - 1 - i))) & 0xF];
  }
  for (std::size_t i = 0; i < sizeof kFileVersionName; ++i) *out++ = kFileVersionName[i];
}

ProgramVersion ProbeVersion(const char* path) {
  using namespace platform;
  ProgramVersion found;
  found.text[0] = '\0';
  std::uint32_t handle = 0;
  const std::uint32_t size = VersionResourceSize(path, &handle);
  if (size == 0) return found;

  UniqueMemory block(size);
  if (block.Get() == nullptr) return found;
  if (!ReadVersionResource(path, handle, size, block.Get())) return found;

  const void* value = nullptr;
  std::uint32_t length = 0;
  if (!QueryVersionValue(block.Get(), kTranslationBlock, &value, &length) || value == nullptr ||
      length < kTranslationEntrySize) {
    found.status = VersionStatus::NoTranslation;
    return found;
  }
  std::memcpy(&found.language, value, sizeof found.language);
  std::memcpy(&found.codePage, static_cast<const char*>(value) + sizeof found.language,
              sizeof found.codePage);

  char subBlock[kFileVersionBlockCapacity];
  NameFileVersionBlock(found.language, found.codePage, subBlock);
  if (!QueryVersionValue(block.Get(), subBlock, &value, &length) || value == nullptr) {
    found.status = VersionStatus::NoText;
    return found;
  }
  const char* text = static_cast<const char*>(value);
  const void* end = std::memchr(text, '\0', length);
  found.status = VersionStatus::Read;
  found.textLength =
      end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : length;
  const std::size_t kept =
      found.textLength < kVersionTextCapacity ? found.textLength : kVersionTextCapacity - 1;
  std::memcpy(found.text, text, kept);
  found.text[kept] = '\0';
  // Parsed to the nearest double, then kept as the float nearest to that, as a program
  // that assigns atof's result to a float gets it in the default rounding mode.
  found.version = numbers::Narrow(numbers::ParseDecimal(text, length));
  return found;
}

}  // namespace application

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "guards.h"
#include "locator.h"
#include "numbers.h"

namespace application {
namespace {

constexpr char kTranslationBlock[] = "\\VarFileInfo\\Translation";
constexpr char kStringBlockFormat[] = "\\StringFileInfo\\%08lx\\%s";
constexpr char kFileVersionName[] = "FileVersion";

// One translation entry: a 16-bit language identifier, then a 16-bit code page.
constexpr std::uint32_t kTranslationEntrySize = 4;

}  // namespace

float ReadProgramVersion(const char* path) {
  using namespace platform;
  std::uint32_t handle = 0;
  const std::uint32_t size = VersionResourceSize(path, &handle);
  if (size == 0) return kNoVersion;

  UniqueMemory block(size);
  if (block.Get() == nullptr) return kNoVersion;
  if (!ReadVersionResource(path, handle, size, block.Get())) return kNoVersion;

  const void* value = nullptr;
  std::uint32_t length = 0;
  if (!QueryVersionValue(block.Get(), kTranslationBlock, &value, &length) ||
      value == nullptr || length < kTranslationEntrySize) {
    return kNoVersion;
  }
  std::uint16_t language = 0;
  std::uint16_t codePage = 0;
  std::memcpy(&language, value, sizeof language);
  std::memcpy(&codePage, static_cast<const char*>(value) + sizeof language, sizeof codePage);

  // "\StringFileInfo\" + 8 digits + "\" + "FileVersion" + terminator.
  char subBlock[sizeof "\\StringFileInfo\\" + 8 + 1 + sizeof kFileVersionName];
  const unsigned long table = (static_cast<unsigned long>(language) << 16) | codePage;
  (void)std::snprintf(subBlock, sizeof subBlock, kStringBlockFormat, table, kFileVersionName);

  if (!QueryVersionValue(block.Get(), subBlock, &value, &length) || value == nullptr) {
    return kNoVersion;
  }
  return static_cast<float>(numbers::ParseDecimal(static_cast<const char*>(value), length));
}

}  // namespace application

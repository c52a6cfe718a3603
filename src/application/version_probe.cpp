#include <cstdint>
#include <cstring>

#include "locator.h"
#include "module/numbers.h"
#include "platform/guards.h"

namespace application {

numbers::Binary32 ReadProgramVersion(const char* path) {
  using namespace platform;
  std::uint32_t handle = 0;
  const std::uint32_t size = VersionResourceSize(path, &handle);
  if (size == 0) return kNoVersion;

  UniqueMemory block(size);
  if (block.Get() == nullptr) return kNoVersion;
  if (!ReadVersionResource(path, handle, size, block.Get())) return kNoVersion;

  const void* value = nullptr;
  std::uint32_t length = 0;
  if (!QueryVersionValue(block.Get(), kTranslationBlock, &value, &length) || value == nullptr ||
      length < kTranslationEntrySize) {
    return kNoVersion;
  }
  std::uint16_t language = 0;
  std::uint16_t codePage = 0;
  std::memcpy(&language, value, sizeof language);
  std::memcpy(&codePage, static_cast<const char*>(value) + sizeof language, sizeof codePage);

  char subBlock[kFileVersionBlockCapacity];
  NameFileVersionBlock(language, codePage, subBlock);
  if (!QueryVersionValue(block.Get(), subBlock, &value, &length) || value == nullptr) {
    return kNoVersion;
  }
  // Parsed to the nearest double, then kept as the float nearest to that, as a program
  // that assigns atof's result to a float gets it in the default rounding mode.
  return numbers::Narrow(numbers::ParseDecimal(static_cast<const char*>(value), length));
}

}  // namespace application

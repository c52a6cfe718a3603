#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/guards.h"
#include "locator.h"
#include "module/numbers.h"

namespace application {
namespace {

// The smallest magnitude that rounds to infinity in single precision: the largest float
// plus half its last place (a tie rounds to the even infinity).
constexpr double kSingleOverflow = 0x1.ffffffp127;

// Narrows as the hardware does (round to nearest, infinity beyond the range). C++ leaves
// a cast of a double beyond float's range undefined, and a version text such as "1e39"
// must still give a defined answer.
float ToSinglePrecision(double value) {
  const float sign = std::signbit(value) ? -1.0f : 1.0f;
  const double magnitude = std::fabs(value);
  if (magnitude >= kSingleOverflow) return sign * std::numeric_limits<float>::infinity();
  if (magnitude > std::numeric_limits<float>::max()) {
    return sign * std::numeric_limits<float>::max();
  }
  return static_cast<float>(value);
}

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
  if (!QueryVersionValue(block.Get(), kTranslationBlock, &value, &length) || value == nullptr ||
      length < kTranslationEntrySize) {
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
  return ToSinglePrecision(numbers::ParseDecimal(static_cast<const char*>(value), length));
}

}  // namespace application

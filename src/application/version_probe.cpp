#include <cstdint>
#include <cstring>

#include "locator.h"
#include "module/numbers.h"
#include "platform/guards.h"

namespace application {
namespace {

constexpr char kTranslationBlock[] = "\\VarFileInfo\\Translation";
constexpr char kStringBlockPrefix[] = "\\StringFileInfo\\";
constexpr char kFileVersionName[] = "\\FileVersion";

// One translation entry: a 16-bit language identifier, then a 16-bit code page.
constexpr std::uint32_t kTranslationEntrySize = 4;

// The string table's name: the language in the upper 16 bits, the code page in the lower,
// as eight lower-case hexadecimal digits ("%08lx").
constexpr std::size_t kTableNameDigits = 8;
constexpr char kHexDigits[] = "0123456789abcdef";

// "\StringFileInfo\" + eight digits + "\FileVersion" + terminator.
constexpr std::size_t kSubBlockCapacity =
    sizeof kStringBlockPrefix - 1 + kTableNameDigits + sizeof kFileVersionName;

char* Append(char* out, const char* text, std::size_t length) {
  std::memcpy(out, text, length);
  return out + length;
}

void NameFileVersionBlock(std::uint16_t language, std::uint16_t codePage,
                          char (&subBlock)[kSubBlockCapacity]) {
  const std::uint32_t table = (static_cast<std::uint32_t>(language) << 16) | codePage;
  char* out = Append(subBlock, kStringBlockPrefix, sizeof kStringBlockPrefix - 1);
  for (std::size_t i = 0; i < kTableNameDigits; ++i) {
    *out++ = kHexDigits[(table >> (4 * (kTableNameDigits - 1 - i))) & 0xF];
  }
  Append(out, kFileVersionName, sizeof kFileVersionName);  // with its terminator
}

}  // namespace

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

  char subBlock[kSubBlockCapacity];
  NameFileVersionBlock(language, codePage, subBlock);
  if (!QueryVersionValue(block.Get(), subBlock, &value, &length) || value == nullptr) {
    return kNoVersion;
  }
  // Parsed to the nearest double, then kept as the float nearest to that, as a program
  // that assigns atof's result to a float gets it in the default rounding mode.
  return numbers::Narrow(numbers::ParseDecimal(static_cast<const char*>(value), length));
}

}  // namespace application

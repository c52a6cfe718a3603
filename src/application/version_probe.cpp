#include "version_probe.h"

#include <cstdint>
#include <cstring>

#include "locator.h"
#include "numbers/parse.h"
#include "platform/guards.h"

namespace application {
namespace {

std::uint16_t WordAt(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Rewrites the UTF-16 text in the first `bytes` bytes of text as 8-bit characters over its
// own start (character i goes to byte i, after unit i, which lies at 2i, has been read).
// Returns the characters written.
std::size_t NarrowInPlace(unsigned char* text, std::size_t bytes) {
  constexpr unsigned kFirstBeyondAscii = 0x80;
  const std::size_t units = bytes / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint16_t unit = WordAt(text + 2 * i);
    text[i] = unit < kFirstBeyondAscii ? static_cast<unsigned char>(unit)
                                       : static_cast<unsigned char>(kNotAsciiCharacter);
  }
  return units;
}

}  // namespace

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
  // Any other path would be looked up in the current folder, among others.
  if (!IsFullyQualifiedPath(path)) return found;
  // The system's reader believes the file's resource directory: it sees no file whose
  // directory does not hold together. The file stays open, shared for reading only, until
  // the system has read it: nobody writes, renames or replaces it between the check and
  // the system's read.
  const UniqueFile held(OpenFileForReading(path));
  if (!held.IsOpen()) return found;
  found.image = CheckProgramImage(held.Get());
  if (found.image.kind == ImageKind::Unreadable) return found;
  if (found.image.kind == ImageKind::Pe) {
    if (!found.image.Sound()) {
      found.status = VersionStatus::Damaged;
      return found;
    }
    if (found.image.versions == 0) return found;
  }
  std::uint32_t handle = 0;
  const std::uint32_t size = VersionResourceSize(path, &handle);
  if (size == 0) return found;

  UniqueMemory memory(size);
  auto* const block = static_cast<unsigned char*>(memory.Get());
  if (block == nullptr) return found;
  // The system leaves what lies past the resource in the block as it was: zeros, then.
  std::memset(block, 0, size);
  if (!ReadVersionResource(path, handle, size, block)) return found;
  found.block = CheckVersionBlock(block, size);
  if (!found.block.Sound()) {
    found.status = VersionStatus::Damaged;
    return found;
  }
  const BlockLayout layout = found.block.layout;

  BlockValue value;
  if (!FindBlockValue(block, size, layout, kTranslationBlock, &value) ||
      value.bytes < kTranslationEntrySize) {
    found.status = VersionStatus::NoTranslation;
    return found;
  }
  found.language = WordAt(block + value.offset);
  found.codePage = WordAt(block + value.offset + sizeof found.language);

  char subBlock[kFileVersionBlockCapacity];
  NameFileVersionBlock(found.language, found.codePage, subBlock);
  if (!FindBlockValue(block, size, layout, subBlock, &value)) {
    found.status = VersionStatus::NoText;
    return found;
  }
  char* const text = reinterpret_cast<char*>(block + value.offset);
  const std::size_t length =
      layout == BlockLayout::Wide ? NarrowInPlace(block + value.offset, value.bytes) : value.bytes;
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

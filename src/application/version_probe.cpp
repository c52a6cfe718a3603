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

// Reads size bytes at offset of the file into block: whether all were read.
bool ReadExactly(platform::FileHandle file, std::uint32_t offset, unsigned char* block,
                 std::uint32_t size) {
  std::uint32_t read = 0;
  return platform::ReadFromFile(file, offset, block, size, &read) && read == size;
}

// Takes the version text (length bytes, up to a terminator) into *found: Read, the start of
// the text, and the version it reads.
void TakeText(const char* text, std::size_t length, ProgramVersion* found) {
  const void* end = std::memchr(text, '\0', length);
  found->status = VersionStatus::Read;
  found->textLength =
      end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : length;
  const std::size_t kept =
      found->textLength < kVersionTextCapacity ? found->textLength : kVersionTextCapacity - 1;
  std::memcpy(found->text, text, kept);
  found->text[kept] = '\0';
  // Parsed to the nearest double, then kept as the float nearest to that, as a program
  // that assigns atof's result to a float gets it in the default rounding mode.
  found->version = numbers::Narrow(numbers::ParseDecimal(text, length));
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
  const UniqueFile held(OpenFileForReading(path));
  if (!held.IsOpen()) return found;
  found.image = FindVersionResource(held.Get(), ResourceLanguageOrder(GetLanguages()));
  if (!found.image.Sound()) {
    found.status = VersionStatus::Damaged;
    return found;
  }
  if (!found.image.found) return found;
  const std::uint32_t size =
      found.image.dataSize < kLongestVersionBlock ? found.image.dataSize : kLongestVersionBlock;
  UniqueMemory memory(size);
  auto* const block = static_cast<unsigned char*>(memory.Get());
  if (block == nullptr || !ReadExactly(held.Get(), found.image.dataOffset, block, size)) {
    return found;
  }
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
  // A 32-bit block's text in ANSI as the system's reader spells it; its bytes (a 16-bit
  // block's text, or a value not marked as text) as they are.
  if (layout != BlockLayout::Wide || !value.text) {
    TakeText(reinterpret_cast<const char*>(block + value.offset), value.bytes, &found);
    return found;
  }
  const std::uint32_t units = static_cast<std::uint32_t>(value.bytes / sizeof(WideChar));
  if (units == 0) {
    TakeText("", 0, &found);
    return found;
  }
  const std::uint32_t capacity = units * kMostAnsiBytesPerUnit;
  UniqueMemory spelt(capacity);
  char* const ansi = static_cast<char*>(spelt.Get());
  if (ansi == nullptr) return found;
  const std::uint32_t length =
      ConvertToAnsi(reinterpret_cast<const WideChar*>(block + value.offset), units, ansi, capacity);
  if (length == 0) {
    found.status = VersionStatus::NoText;
    return found;
  }
  TakeText(ansi, length, &found);
  return found;
}

}  // namespace application

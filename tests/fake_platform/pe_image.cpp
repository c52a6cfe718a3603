#include "pe_image.h"

#include "version_tree.h"

namespace fake {
namespace {

constexpr std::uint16_t kMachineI386 = 0x14C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint32_t kSubdirectory = 0x80000000u;
constexpr std::uint32_t kDataEntryAt = 0x300;  // from the resource directory
constexpr std::size_t kMostData = 0xC0;

}  // namespace

void PatchDWord(std::string& bytes, std::size_t offset, std::uint32_t value) {
  PatchWord(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
  PatchWord(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

PeImageLayout PeLayout(bool plus) {
  PeImageLayout at;
  const std::size_t optionalSize = plus ? 0xF0 : 0xE0;
  at.resourceTable = at.optional + (plus ? 112 : 96) + 2 * 8;
  at.resourceSection = at.optional + optionalSize + kSectionHeaderSize;
  at.resourceVirtualSize = at.resourceSection + 8;
  at.resourceRawSize = at.resourceSection + 16;
  return at;
}

std::string PeImageBytes(const std::string& data, bool plus, std::uint32_t languages) {
  const PeImageLayout at = PeLayout(plus);
  std::string bytes(at.fileSize, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  PatchDWord(bytes, at.newHeaderField, static_cast<std::uint32_t>(at.headers));
  bytes.replace(at.headers, 4, std::string("PE\0\0", 4));
  PatchWord(bytes, at.headers + 4, plus ? kMachineAmd64 : kMachineI386);
  PatchWord(bytes, at.sectionCount, 2);
  PatchWord(bytes, at.optionalSize, plus ? 0xF0 : 0xE0);
  PatchWord(bytes, at.optional, plus ? 0x20B : 0x10B);
  PatchDWord(bytes, at.resourceTable - 2 * 8 - 4, 16);  // the count of data directories
  PatchDWord(bytes, at.resourceTable, kPeResourceAddress);
  PatchDWord(bytes, at.resourceTable + 4, 0x400);
  // The sections: a code section, then the resource section.
  const std::size_t code = at.resourceSection - kSectionHeaderSize;
  bytes.replace(code, 5, ".text");
  PatchDWord(bytes, code + 8, 0x100);
  PatchDWord(bytes, code + 12, 0x1000);
  PatchDWord(bytes, code + 16, 0x200);
  PatchDWord(bytes, code + 20, 0x200);
  bytes.replace(at.resourceSection, 5, ".rsrc");
  PatchDWord(bytes, at.resourceVirtualSize, 0x400);
  PatchDWord(bytes, at.resourceSection + 12, kPeResourceAddress);
  PatchDWord(bytes, at.resourceRawSize, 0x400);
  PatchDWord(bytes, at.resourceSection + 20, static_cast<std::uint32_t>(at.resources));
  // The directory: type 16, name 1, the languages, one data entry.
  PatchWord(bytes, at.rootIdCount, 1);
  PatchDWord(bytes, at.typeEntry, 16);
  PatchDWord(bytes, at.typeEntry + 4, kSubdirectory | 0x18);
  PatchWord(bytes, at.namesIdCount, 1);
  PatchDWord(bytes, at.nameEntry, 1);
  PatchDWord(bytes, at.nameEntry + 4, kSubdirectory | 0x100);
  PatchWord(bytes, at.languagesIdCount, static_cast<std::uint16_t>(languages));
  for (std::uint32_t i = 0; i < languages && i < kPeRoomForLanguages; ++i) {
    PatchDWord(bytes, at.languageEntry + 8 * i, 0x409 + i);
    PatchDWord(bytes, at.languageEntry + 8 * i + 4, kDataEntryAt);
  }
  PatchDWord(bytes, at.dataEntry, kPeDataAddress);
  PatchDWord(bytes, at.dataEntry + 4, static_cast<std::uint32_t>(data.size()));
  const std::size_t kept = data.size() < kMostData ? data.size() : kMostData;
  bytes.replace(at.data, kept, data.substr(0, kept));
  return bytes;
}

}  // namespace fake

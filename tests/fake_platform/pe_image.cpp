#include "pe_image.h"

namespace fake {
namespace {

constexpr std::uint16_t kMachineI386 = 0x14C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint32_t kSubdirectory = 0x80000000u;
constexpr std::uint32_t kDataEntryAt = 0x300;  // from the resource directory
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr unsigned kNeShift = 4;

std::size_t AlignedToFile(std::size_t size) {
  return (size + kFileAlignment - 1) & ~std::size_t{kFileAlignment - 1};
}

}  // namespace

void PatchWord(std::string& bytes, std::size_t offset, std::uint16_t word) {
  bytes.at(offset) = static_cast<char>(word & 0xFF);
  bytes.at(offset + 1) = static_cast<char>(word >> 8);
}

void PatchDWord(std::string& bytes, std::size_t offset, std::uint32_t value) {
  PatchWord(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
  PatchWord(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

namespace {

// The file of an image whose sections' data end sectionSize bytes after at.resources, with
// its DOS and PE headers: sectionCount sections (their table for the caller to write), and
// the resource table at address for size bytes.
std::string PeHeaders(const PeImageLayout& at, bool plus, std::uint16_t sectionCount,
                      std::uint32_t address, std::uint32_t size, std::size_t sectionSize) {
  std::string bytes(at.resources + sectionSize, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  PatchDWord(bytes, at.newHeaderField, static_cast<std::uint32_t>(at.headers));
  bytes.replace(at.headers, 4, std::string("PE\0\0", 4));
  PatchWord(bytes, at.headers + 4, plus ? kMachineAmd64 : kMachineI386);
  PatchWord(bytes, at.sectionCount, sectionCount);
  PatchWord(bytes, at.optionalSize, plus ? 0xF0 : 0xE0);
  PatchWord(bytes, at.optional, plus ? 0x20B : 0x10B);
  PatchDWord(bytes, at.resourceTable - 2 * 8 - 4, 16);  // the count of data directories
  PatchDWord(bytes, at.resourceTable, address);
  PatchDWord(bytes, at.resourceTable + 4, size);
  return bytes;
}

}  // namespace

PeImageLayout PeLayout(bool plus) {
  PeImageLayout at;
  const std::size_t optionalSize = plus ? 0xF0 : 0xE0;
  at.resourceTable = at.optional + (plus ? 112 : 96) + 2 * 8;
  at.codeSection = at.optional + optionalSize;
  at.resourceSection = at.codeSection + kSectionHeaderSize;
  at.resourceVirtualSize = at.resourceSection + 8;
  at.resourceAddress = at.resourceSection + 12;
  at.resourceRawSize = at.resourceSection + 16;
  return at;
}

std::string PeImageBytes(const std::string& data, bool plus, std::uint32_t languages) {
  const PeImageLayout at = PeLayout(plus);
  const std::size_t sectionSize = AlignedToFile(at.data - at.resources + data.size());
  std::string bytes = PeHeaders(at, plus, 2, kPeResourceAddress, 0x400, sectionSize);
  // The sections: a code section, then the resource section.
  bytes.replace(at.codeSection, 5, ".text");
  PatchDWord(bytes, at.codeSection + 8, 0x100);
  PatchDWord(bytes, at.codeSection + 12, 0x1000);
  PatchDWord(bytes, at.codeSection + 16, 0x200);
  PatchDWord(bytes, at.codeSection + 20, 0x200);
  bytes.replace(at.resourceSection, 5, ".rsrc");
  PatchDWord(bytes, at.resourceVirtualSize, static_cast<std::uint32_t>(sectionSize));
  PatchDWord(bytes, at.resourceAddress, kPeResourceAddress);
  PatchDWord(bytes, at.resourceRawSize, static_cast<std::uint32_t>(sectionSize));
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
  bytes.replace(at.data, data.size(), data);
  return bytes;
}

std::string PeImageWithResources(const std::string& resources, bool plus) {
  const PeImageLayout at = PeLayout(plus);
  const std::size_t sectionSize = AlignedToFile(resources.size());
  std::string bytes = PeHeaders(at, plus, 1, kPeOnlySectionAddress,
                                static_cast<std::uint32_t>(resources.size()), sectionSize);
  bytes.replace(at.codeSection, 5, ".rsrc");
  PatchDWord(bytes, at.codeSection + 8, static_cast<std::uint32_t>(sectionSize));
  PatchDWord(bytes, at.codeSection + 12, kPeOnlySectionAddress);
  PatchDWord(bytes, at.codeSection + 16, static_cast<std::uint32_t>(sectionSize));
  PatchDWord(bytes, at.codeSection + 20, static_cast<std::uint32_t>(at.resources));
  bytes.replace(at.resources, resources.size(), resources);
  return bytes;
}

std::string SquareDirectoryImage(std::uint32_t n) {
  constexpr std::size_t kDirectory = 16;
  constexpr std::size_t kEntry = 8;
  const std::size_t names = kDirectory + kEntry * n;  // the one directory of names
  const std::size_t languages = names + kDirectory + kEntry * n;
  std::string resources(languages + kDirectory, '\0');
  PatchWord(resources, 14, static_cast<std::uint16_t>(n));
  PatchWord(resources, names + 14, static_cast<std::uint16_t>(n));
  for (std::uint32_t i = 0; i < n; ++i) {
    PatchDWord(resources, kDirectory + kEntry * i, 16);
    PatchDWord(resources, kDirectory + kEntry * i + 4,
               kSubdirectory | static_cast<std::uint32_t>(names));
    PatchDWord(resources, names + kDirectory + kEntry * i, 1);
    PatchDWord(resources, names + kDirectory + kEntry * i + 4,
               kSubdirectory | static_cast<std::uint32_t>(languages));
  }
  return PeImageWithResources(resources);
}

NeImageLayout NeLayout() { return NeImageLayout(); }

std::string NeImageBytes(const std::string& data) {
  const NeImageLayout at = NeLayout();
  const std::size_t dataRoom = ((data.size() + 15) >> kNeShift) << kNeShift;
  std::string bytes(at.data + dataRoom, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  PatchDWord(bytes, 0x3C, static_cast<std::uint32_t>(at.headers));
  bytes.replace(at.headers, 2, "NE");
  PatchWord(bytes, at.resourceTableField,
            static_cast<std::uint16_t>(at.resourceTable - at.headers));
  PatchWord(bytes, at.residentNamesField,
            static_cast<std::uint16_t>(at.endOfTypes + 2 - at.headers));
  PatchWord(bytes, at.resourceTable, kNeShift);
  // An icon type first, so that the version type is found by walking past it.
  PatchWord(bytes, at.firstType, 0x8003);
  PatchWord(bytes, at.firstType + 2, 1);
  PatchWord(bytes, at.firstType + 8 + 6, 0x8001);
  PatchWord(bytes, at.versionType, 0x8010);
  PatchWord(bytes, at.versionCount, 1);
  PatchWord(bytes, at.versionName, static_cast<std::uint16_t>(at.data >> kNeShift));
  PatchWord(bytes, at.versionName + 2, static_cast<std::uint16_t>(dataRoom >> kNeShift));
  PatchWord(bytes, at.versionName + 6, 0x8001);
  bytes.replace(at.data, data.size(), data);
  return bytes;
}

}  // namespace fake

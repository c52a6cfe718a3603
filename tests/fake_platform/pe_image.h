// Program files with a version resource, laid out as linkers lay them out, for the fake's
// program files and for tests and fuzz targets that damage the way to the resource on
// purpose: a small PE image (headers, a code section, a resource section with its directory,
// its data entry and the data), and a small 16-bit NE file (its resource table and the data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fake {

// Where the PE image's numbers lie in its bytes (file offsets), for patching.
struct PeImageLayout {
  std::size_t newHeaderField = 0x3C;  // the DOS header's offset of the PE headers
  std::size_t headers = 0x40;         // "PE\0\0"
  std::size_t sectionCount = 0x46;
  std::size_t optionalSize = 0x54;
  std::size_t optional = 0x58;      // the optional header's magic
  std::size_t resourceTable = 0;    // the resource table's address
  std::size_t codeSection = 0;      // the code section's header
  std::size_t resourceSection = 0;  // the resource section's header
  std::size_t resourceVirtualSize = 0;
  std::size_t resourceAddress = 0;
  std::size_t resourceRawSize = 0;
  std::size_t resources = 0x400;  // the resource directory
  std::size_t rootIdCount = 0x40E;
  std::size_t typeEntry = 0x410;     // the root's one entry: type 16
  std::size_t namesIdCount = 0x426;  // the directory of names at 0x18
  std::size_t nameEntry = 0x428;
  std::size_t languagesIdCount = 0x50E;  // the directory of languages at 0x100
  std::size_t languageEntry = 0x510;
  std::size_t dataEntry = 0x700;  // at 0x300: address, size
  std::size_t data = 0x740;       // the version data, at address 0x2340
};

// The resource section's address, where the data lies in it, and the most language entries
// the layout has room for.
constexpr std::uint32_t kPeResourceAddress = 0x2000;
constexpr std::uint32_t kPeDataAddress = 0x2340;
constexpr std::uint32_t kPeRoomForLanguages = 60;

PeImageLayout PeLayout(bool plus = false);

// The image (PE32, or PE32+ with plus) whose version resource is data, with one name (1)
// and `languages` languages (0x0409 on), each entry naming the one data entry. The resource
// section holds the data, and the file ends with the section.
std::string PeImageBytes(const std::string& data, bool plus = false, std::uint32_t languages = 1);

// A PE image (PE32, or PE32+ with plus) with one section, of resources, at address
// kPeOnlySectionAddress, whose bytes are resources (the resource directory at its start, and
// what it points to, at offsets from there); the file ends with the section.
constexpr std::uint32_t kPeOnlySectionAddress = 0x1000;
std::string PeImageWithResources(const std::string& resources, bool plus = false);

// The shape that costs a walk of every entry n² reads: a root naming type 16 n times, each
// leading to one directory of n names 1, each leading to one empty directory of languages.
std::string SquareDirectoryImage(std::uint32_t n);

// Where the NE file's numbers lie in its bytes (file offsets), for patching.
struct NeImageLayout {
  std::size_t headers = 0x40;             // "NE"
  std::size_t resourceTableField = 0x64;  // the resource table's offset from "NE"
  std::size_t residentNamesField = 0x66;  // the end of the resource table, from "NE"
  std::size_t resourceTable = 0x80;       // the alignment shift (4)
  std::size_t firstType = 0x82;           // an icon type, with one name
  std::size_t versionType = 0x96;         // type 16, with one name
  std::size_t versionCount = 0x98;
  std::size_t versionName = 0x9E;  // offset, length, flags, number
  std::size_t endOfTypes = 0xAA;   // type 0
  std::size_t data = 0x100;
};

NeImageLayout NeLayout();

// A 16-bit NE file whose version resource (type 16, name 1) is data.
std::string NeImageBytes(const std::string& data);

// Write the little-endian 16-bit and 32-bit value at offset (inside bytes).
void PatchWord(std::string& bytes, std::size_t offset, std::uint16_t word);
void PatchDWord(std::string& bytes, std::size_t offset, std::uint32_t value);

}  // namespace fake

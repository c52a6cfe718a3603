// A small PE image with a version resource, laid out as a linker lays one out (headers, a
// code section, a resource section with its directory, its data entry and the data), for
// tests and fuzz targets that damage the path from the headers to the resource on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fake {

// Where the image's numbers lie in its bytes (file offsets), for patching.
struct PeImageLayout {
  std::size_t newHeaderField = 0x3C;  // the DOS header's offset of the PE headers
  std::size_t headers = 0x40;         // "PE\0\0"
  std::size_t sectionCount = 0x46;
  std::size_t optionalSize = 0x54;
  std::size_t optional = 0x58;      // the optional header's magic
  std::size_t resourceTable = 0;    // the resource table's address
  std::size_t resourceSection = 0;  // the resource section's header
  std::size_t resourceVirtualSize = 0;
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
  std::size_t fileSize = 0x800;
};

// The resource section's address, and the most language entries the layout has room for.
constexpr std::uint32_t kPeResourceAddress = 0x2000;
constexpr std::uint32_t kPeDataAddress = 0x2340;
constexpr std::uint32_t kPeRoomForLanguages = 60;

PeImageLayout PeLayout(bool plus = false);

// The image (PE32, or PE32+ with plus) whose version resource is data, at most 0xC0 bytes,
// with one name (1) and `languages` languages, each entry naming the one data entry.
std::string PeImageBytes(const std::string& data, bool plus = false, std::uint32_t languages = 1);

// Writes the little-endian 32-bit value at offset (PatchWord, version_tree.h: 16 bits).
void PatchDWord(std::string& bytes, std::size_t offset, std::uint32_t value);

}  // namespace fake

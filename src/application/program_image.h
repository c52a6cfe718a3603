// Checking a program file's path to its version resource before the system's version reader
// is asked for it. The system's reader finds the resource through the file's PE headers and
// resource directory and copies what the resource's data entry points at, believing its
// address and size: an entry that points outside the image takes the caller down. The file
// is anyone's who can write it, so every number on that path is checked against the file's
// own bytes first, reading only the few pieces the path passes through.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace application {

// What kind of file the check found.
enum class ImageKind {
  Unreadable,  // the file could not be read
  NotPe,       // no PE image (too short for a DOS header, no "MZ", or a 16-bit NE/LE file, ...)
  Pe,          // a PE image: the check below applies
};

// The first fault CheckProgramImage finds on the path to the version resource.
enum class ImageFault {
  None,
  HeaderOffset,       // the DOS header's offset of the PE headers lies past the file's end
  HeadersCut,         // the PE headers run past the file's end
  OptionalHeader,     // the optional header is of no known kind or too short for its tables
  SectionTable,       // the section table runs past the file's end, or has too many sections
  ResourceDirectory,  // the resource table's address lies in no section's data in the file
  EntryCount,         // a resource directory's entries run past the end of its section
  EntryOffset,        // a resource directory entry points outside its section, or at the
                      // wrong kind of thing (a directory where data belongs, or the reverse)
  TooManyVersions,    // more version resources than kMostVersionEntries
  DataOutside,        // a version resource's data does not lie in one section's data in
                      // the file
  DataEmpty,          // a version resource's data entry gives it no bytes
};

// The most sections a PE image may have (the Windows loader's own limit).
constexpr std::uint32_t kMostSections = 96;
// The most version resources (names and languages, all together) the check follows; a
// program has one or a few.
constexpr std::uint32_t kMostVersionEntries = 32;

// What CheckProgramImage found. On a fault, offset is the file offset of the number at
// fault, claimed the number it gives (an offset, an address, a count or a size), and room
// what there is for it (the file's bytes, the section's, ...). Unused numbers are 0.
// When the image is sound and has a version resource, versions counts the data entries
// checked and dataOffset / dataSize locate the first one's bytes in the file.
struct ImageCheck {
  ImageKind kind = ImageKind::Unreadable;
  ImageFault fault = ImageFault::None;
  std::uint32_t offset = 0;
  std::uint32_t claimed = 0;
  std::uint32_t room = 0;
  std::uint32_t versions = 0;
  std::uint32_t dataOffset = 0;
  std::uint32_t dataSize = 0;

  bool Sound() const { return fault == ImageFault::None; }
};

// Checks the path from the PE headers of the file (opened with OpenFileForReading; the
// caller closes it) to every version resource in it: the DOS header and its offset of the PE
// headers within the file, the file and optional headers, the section table, the resource table's
// address inside one section's data, the resource directory (type 16, each name under it, each
// language under each name) with every entry count and offset inside that section, and each data
// entry's address and size inside one section's data, all of it present in the file. A section's
// data is the part of it that the file holds and the image maps: its raw size, cut to its
// virtual size when that is given. Reads the file through the platform, a few small
// pieces, never more than a directory's entries or the section table at once.
ImageCheck CheckProgramImage(platform::FileHandle file);

}  // namespace application

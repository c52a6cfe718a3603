// Finding the version resource of a program file in the file's own bytes: the DLL's one
// reader of the program file. The file is anyone's who can write it, so nothing in it is
// believed before it is checked against the bytes read, and the system's version reader
// (which believes the file's numbers) is never asked. Finds the resource as the system's
// reader chooses it: in a PE image (PE32 or PE32+), the resource directory's type 16
// (RT_VERSION), its name 1, and the language the system's loader takes; in a 16-bit NE
// file, the resource table's type 16 and its name 1. Addresses of a PE image become file
// offsets as the image's sections map them.
//
// The work is in proportion to the file: one path through the headers and the directory,
// each directory read at once, and every loop over a count the file gives bounded by bytes
// already read (the section table, a directory's entries, the NE resource table).
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace application {

// What kind of file the reader found.
enum class ImageKind {
  Unreadable,  // the file could not be read (or memory for the reader's copy was refused)
  NoImage,     // no Windows program: too short for a DOS header, no "MZ", a DOS program, ...
  Pe,          // a PE image (PE32 or PE32+)
  Ne,          // a 16-bit NE file
};

// The first fault FindVersionResource finds on the way to the version resource.
enum class ImageFault {
  None,
  HeadersCut,         // the PE headers run past the file's end
  OptionalHeader,     // the optional header is of no known kind or too short for its tables
  SectionTable,       // the section table runs past the file's end
  SectionOverlap,     // a section starts inside the one before it, or before it, in memory
  ResourceDirectory,  // the resource table's address lies in no section's data in the file
  EntryCount,         // a directory's entries (or an NE type's names) run past its table
  EntryOffset,        // a directory entry points outside its section, or at the wrong kind
                      // of thing (a directory where data belongs, or the reverse)
  DataOutside,        // the version resource's data does not lie in one section's data, or
                      // (NE) in the file
  DataEmpty,          // the version resource's data entry gives it no bytes
  ResourceTable,      // (NE) the resource table lies outside the file, or ends before it starts
  TypeList,           // (NE) the list of resource types does not end inside the table
};

// What FindVersionResource found. On a fault, offset is the file offset of the number at
// fault, claimed the number it gives (an offset, an address, a count or a size), and room
// what there is for it (the file's bytes, the section's, ...). Unused numbers are 0.
// When the file is sound and has a version resource, found is true and dataOffset /
// dataSize locate its bytes in the file; language is the language entry taken (PE).
// machine and library are what a PE image's file header says, once the file holds it
// whole, sound or not: the processor it is for (0x014C x86, 0x8664 x64), and whether its
// characteristics mark a DLL.
struct ImageCheck {
  ImageKind kind = ImageKind::Unreadable;
  ImageFault fault = ImageFault::None;
  std::uint32_t offset = 0;
  std::uint32_t claimed = 0;
  std::uint32_t room = 0;
  bool found = false;
  std::uint32_t dataOffset = 0;
  std::uint32_t dataSize = 0;
  std::uint16_t language = 0;
  std::uint16_t machine = 0;
  bool library = false;

  bool Sound() const { return fault == ImageFault::None; }
};

// The languages a PE image's version resource is looked for in, in the loader's order for
// a resource asked for in no particular language: language-neutral (0), the thread's
// language, the user's and its primary language with a neutral sublanguage, the system's and
// its primary language likewise, US English (0x0409); each once. When none is there, the
// first language entry is taken.
constexpr std::uint32_t kMostResourceLanguages = 7;
struct LanguageOrder {
  std::uint16_t languages[kMostResourceLanguages] = {};
  std::uint32_t count = 0;
};
LanguageOrder ResourceLanguageOrder(const platform::Languages& languages);

// Finds the version resource of the file (opened with OpenFileForReading; the caller closes
// it): the headers, the section table, the way through the resource directory (or the NE
// resource table) to the one data entry taken, each checked against the file's bytes, and
// that the resource's data lies in them. Reads through the platform, a few reads at most
// each of the whole table or directory it needs; takes heap blocks for the section table and
// a directory's entries and releases them before returning.
ImageCheck FindVersionResource(platform::FileHandle file, const LanguageOrder& languages);

}  // namespace application

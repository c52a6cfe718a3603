// Reading the version of the Vexilon application's program file from its version resource.
#pragma once

#include <cstddef>
#include <cstdint>

#include "numbers/float_bits.h"
#include "program_image.h"
#include "version_block.h"

namespace application {

// The version of a program without a readable version resource: 1.0 in single precision.
constexpr numbers::Binary32 kNoVersion = numbers::ConstantBits(1.0f);

// Where the version probe reads the version: the first entry of kTranslationBlock (a
// 16-bit language identifier, then a 16-bit code page) names the string table, and
// NameFileVersionBlock makes the name of the "FileVersion" text in it.
constexpr char kTranslationBlock[] = "\\VarFileInfo\\Translation";
constexpr std::uint32_t kTranslationEntrySize = 4;

constexpr char kStringBlockPrefix[] = "\\StringFileInfo\\";
constexpr char kFileVersionName[] = "\\FileVersion";
// The string table's name: the language in the upper 16 bits, the code page in the lower,
// as eight lower-case hexadecimal digits ("%08lx").
constexpr std::size_t kTableNameDigits = 8;
// "\StringFileInfo\" + eight digits + "\FileVersion" + terminator.
constexpr std::size_t kFileVersionBlockCapacity =
    sizeof kStringBlockPrefix - 1 + kTableNameDigits + sizeof kFileVersionName;

// Writes "\StringFileInfo\llllcccc\FileVersion" for the language and code page of a
// translation entry, in lower-case hexadecimal, with its terminator.
void NameFileVersionBlock(std::uint16_t language, std::uint16_t codePage,
                          char (&subBlock)[kFileVersionBlockCapacity]);

// How much of the version resource could be read.
enum class VersionStatus {
  NoResource,     // no file, no version resource, it cannot be read, or the path is not a
                  // full path (IsFullyQualifiedPath), and then no file was looked at
  Damaged,        // the file's way to its version resource (FindVersionResource) or the
                  // version block's tree (CheckVersionBlock) does not hold together
  NoTranslation,  // no translation entry of kTranslationEntrySize bytes or more
  NoText,         // the string table the entry names has no "FileVersion"
  Read,           // the "FileVersion" text was read and parsed
};

// The most of the "FileVersion" text kept for showing; the version is parsed from the
// whole text.
constexpr std::size_t kVersionTextCapacity = 64;

// What the version probe found, as ProbeVersion makes it. version is kNoVersion unless
// status is Read, and may be kNoVersion then too (a text that reads 1.0).
struct ProgramVersion {
  VersionStatus status = VersionStatus::NoResource;
  // What the reader found of the program file's image; on Damaged with a fault in it, the
  // damage is there and block is unchecked.
  ImageCheck image;
  // From Damaged on: the check of the version block, its layout, and on Damaged its fault.
  BlockCheck block;
  std::uint16_t language = 0;  // from NoText on: the first translation entry
  std::uint16_t codePage = 0;
  // On Read: the text within the length its node gives, up to its terminator, in ANSI as
  // the system's reader gives it (a 32-bit block's UTF-16 text spelt by ConvertToAnsi), cut
  // to kVersionTextCapacity - 1 characters; textLength is its whole length.
  char text[kVersionTextCapacity];  // (no initialiser: see ProgramLocation)
  std::size_t textLength = 0;
  numbers::Binary32 version = kNoVersion;
};

// The longest version block: its root's length is a 16-bit number. No more of a resource is
// read.
constexpr std::uint32_t kLongestVersionBlock = 0xFFFF;

// The version resource of the program file at path: the first translation entry, its
// "FileVersion" text, and that text parsed as a decimal number and kept in single
// precision (the float's bits). A path that is not a full path names no file: nothing is
// read; nor is a file that cannot be opened. The file is read by the DLL's own reader
// alone (FindVersionResource), held open and shared for reading only while it is read (so
// a file another holds open for writing has no version); the system's version reader never
// sees it. The resource is read whole (at most kLongestVersionBlock bytes) and its tree
// checked (CheckVersionBlock) before any value is taken from it. A damaged image or block
// has no version. Takes heap blocks for the resource and its text and releases them before
// returning.
ProgramVersion ProbeVersion(const char* path);

}  // namespace application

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
  Damaged,        // the PE image's path to its version resource (CheckProgramImage) or
                  // the version block's tree (CheckVersionBlock) does not hold together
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
  // The check of the program file's image, made before the system is asked for the
  // resource; on Damaged with a fault in it, the damage is there and block is unchecked.
  ImageCheck image;
  // From Damaged on: the check of the version block, its layout, and on Damaged its fault.
  BlockCheck block;
  std::uint16_t language = 0;  // from NoText on: the first translation entry
  std::uint16_t codePage = 0;
  // On Read: the text as the resource holds it, within the length its node gives, in 8-bit
  // characters (a 32-bit block's UTF-16 text with kNotAsciiCharacter for each character
  // outside ASCII), cut to kVersionTextCapacity - 1 characters; textLength is its whole
  // length.
  char text[kVersionTextCapacity];  // (no initialiser: see ProgramLocation)
  std::size_t textLength = 0;
  numbers::Binary32 version = kNoVersion;
};

// What a UTF-16 character outside ASCII becomes in the version text: no digit, sign, point
// or blank, so it ends a number where any such character would.
constexpr char kNotAsciiCharacter = '?';

// The version resource of the program file at path: the first translation entry, its
// "FileVersion" text, and that text parsed as a decimal number and kept in single
// precision (the float's bits). A path that is not a full path names no file: nothing is
// read; nor is a file that cannot be opened. A PE image's path to its version resources is
// checked first (CheckProgramImage): the system is asked only for a resource whose every
// offset, address and size lies inside the file and its sections; a file that is no PE
// image goes to the system as it is. The file is held open, shared for reading only, from
// the check until the system has read it (so a file another holds open for writing has
// no version). The block is read whole and its tree checked (CheckVersionBlock) before
// any value is taken from it. A damaged image or block has no version. Takes one heap block
// for the resource and releases it before returning.
ProgramVersion ProbeVersion(const char* path);

}  // namespace application

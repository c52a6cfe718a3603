// Finding the Vexilon application's program file and reading its version.
#pragma once

#include <cstddef>
#include <cstdint>

#include "module/float_bits.h"

namespace application {

// Capacity of a program path buffer; the registered command line is read only if it
// fits with its terminating zero.
constexpr std::size_t kProgramPathCapacity = 512;

// The application's shell registration under HKEY_CLASSES_ROOT; its default value is
// a command line that begins with the program path.
constexpr const char kRegistrationKey[] = "Vexilon Sign\\shell\\open\\command";

// The longest command line a registration stored as expandable text (REG_EXPAND_SZ) may
// expand to: with its terminator it must fit in a program path buffer. A longer one makes
// the registration unusable, as a stored text too long for the buffer does.
constexpr std::size_t kLongestExpandedCommandLine = kProgramPathCapacity - 1;

// Replaces the terminated command line in commandLine (kProgramPathCapacity bytes) by its
// expansion in the process's environment (each %VARIABLE% by its value). Returns false,
// leaving nothing usable, when the expansion fails or is longer than
// kLongestExpandedCommandLine characters.
bool ExpandCommandLine(char* commandLine);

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
inline void NameFileVersionBlock(std::uint16_t language, std::uint16_t codePage,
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

// Ends text right after its last ".exe" (any case). Positions are tested from the end;
// position 0 is never tested, so a text of four characters or fewer, and one in which
// ".exe" stands only at the start, stay whole, as does one without ".exe".
void TrimAfterExe(char* text);

// The "FileVersion" of the program file at path, parsed as a decimal number and kept in
// single precision (the float's bits); kNoVersion when the file, its version resource or
// the text cannot be read. Takes one heap block for the resource and releases it before
// returning.
numbers::Binary32 ReadProgramVersion(const char* path);

}  // namespace application

// The temporary directory in which the DLL makes its files (the transmission file, the
// clipboard capture's file), and the rules that decide whether it can be used.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace temp_files {

// The longest directory, its trailing backslash counted, in which GetTempFileNameA makes
// a name: MAX_PATH - 14. The name it adds ("VX", four hexadecimal digits, ".tmp") and the
// terminator must still fit in MAX_PATH; Windows refuses a longer directory, and Wine
// cuts the name or overruns the buffer instead.
constexpr std::size_t kLongestTempDirectory = platform::kTempNameCapacity - 14;
static_assert(kLongestTempDirectory == 246, "MAX_PATH - 14");

enum class TempDirectoryStatus {
  Usable,   // the directory may be handed to CreateTempFile
  Missing,  // no directory, or none the ANSI code page can name
  TooLong,  // longer than kLongestTempDirectory; the directory holds its text all the same
};

// Whether a temporary directory text of length characters (its trailing backslash
// counted) is short enough for a temporary file's name.
constexpr bool FitsTempFileName(std::size_t length) { return length <= kLongestTempDirectory; }

// How FindTempDirectory came to its text, for showing what it found.
enum class TempDirectorySpelling {
  NoWideDirectory,  // GetTempPathW gave no directory that fits in kWidePathCapacity
  Exact,            // the ANSI code page spells it: GetTempPathA's text
  ShortForm,        // it does not, but it spells the directory's short form
  None,             // it spells neither
};
struct TempDirectorySource {
  TempDirectorySpelling spelling = TempDirectorySpelling::NoWideDirectory;
  // The directory as GetTempPathW gives it, terminated; empty on NoWideDirectory.
  // (No initialiser: FindTempDirectory writes it.)
  platform::WideChar wide[platform::kWidePathCapacity];
};

// Finds the temporary directory and writes its ANSI text, with its trailing backslash,
// into directory: GetTempPathA's text when the ANSI code page spells the wide directory
// (GetTempPathW) exactly; otherwise the directory's short (8.3) form, when that is spelt
// exactly. On Missing, directory holds the empty text; on Usable and TooLong, the text.
// With source, also says there how the text was found (the same calls either way).
// Acquires nothing.
TempDirectoryStatus FindTempDirectory(char (&directory)[platform::kTempDirectoryCapacity],
                                      TempDirectorySource* source = nullptr);

}  // namespace temp_files

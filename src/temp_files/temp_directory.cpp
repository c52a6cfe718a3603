#include "temp_directory.h"

#include <cstdint>

#include "paths/short_form.h"

namespace temp_files {
using namespace platform;
namespace {

bool Fits(std::uint32_t length, std::size_t capacity) { return length != 0 && length < capacity; }

}  // namespace

TempDirectoryStatus FindTempDirectory(char (&directory)[kTempDirectoryCapacity],
                                      TempDirectorySource* source) {
  directory[0] = '\0';
  WideChar own[kWidePathCapacity];
  WideChar* const wide = source != nullptr ? source->wide : own;
  wide[0] = u'\0';
  TempDirectorySpelling spelling = TempDirectorySpelling::NoWideDirectory;
  std::uint32_t length = 0;
  if (Fits(GetWideTempDirectory(kWidePathCapacity, wide), kWidePathCapacity)) {
    // Only an exact spelling names the directory: a best-fit one ("Lukasz" for "Łukasz")
    // names another folder, or none.
    length = SpellInAnsi(wide, directory, kTempDirectoryCapacity);
    if (length != 0) {
      spelling = TempDirectorySpelling::Exact;
      length = GetTempDirectory(kTempDirectoryCapacity, directory);
      if (!Fits(length, kTempDirectoryCapacity)) length = 0;
    } else {
      length = paths::SpellShortForm(wide, directory, kTempDirectoryCapacity);
      spelling = length != 0 ? TempDirectorySpelling::ShortForm : TempDirectorySpelling::None;
    }
  } else {
    wide[0] = u'\0';  // whatever a failed or cut read left there
  }
  if (source != nullptr) source->spelling = spelling;
  if (length == 0) {
    directory[0] = '\0';
    return TempDirectoryStatus::Missing;
  }
  return FitsTempFileName(length) ? TempDirectoryStatus::Usable : TempDirectoryStatus::TooLong;
}

}  // namespace temp_files

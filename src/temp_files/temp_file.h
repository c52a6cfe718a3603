// The one owner of a temporary file the DLL makes: the transmission file of a translation,
// the file of a clipboard capture, the doctor's trial file.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace temp_files {

// Owns one new, empty temporary file with a unique name and the prefix "VX", made in the
// directory that FindTempDirectory chooses. From Create on, the file is deleted by Delete,
// or, on a path that never reaches Delete or HandOver, when the owner ends.
class TempFile {
 public:
  enum class Creation {
    Made,             // the owner holds the file; Name() names it
    NoTempDirectory,  // no temporary directory, or none the ANSI code page can name
    TooLong,          // Directory() is too long for a temporary file's name: none asked for
    NoFile,           // the platform made no file in Directory()
  };

  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { Delete(); }

  // Makes the file. Only on Made does the owner hold one. Call once.
  Creation Create();

  // The file's full name (at most kTempNameCapacity - 1 characters), valid on Made.
  const char* Name() const { return name_; }
  // The directory chosen, with its trailing backslash: valid on Made, TooLong and NoFile.
  const char* Directory() const { return directory_; }

  // Deletes the file now. Returns true when it was deleted; false when the deletion
  // failed or the owner holds no file. Either way the owner holds no file afterwards.
  bool Delete();

  // The file stays: from now on it is the caller's.
  void HandOver() { held_ = false; }

  // Windows' error code of the platform's last failed making or deleting of the file; 0
  // when none failed.
  std::uint32_t Error() const { return error_; }

 private:
  char directory_[platform::kTempDirectoryCapacity] = {};
  char name_[platform::kTempNameCapacity] = {};
  bool held_ = false;
  std::uint32_t error_ = 0;
};

}  // namespace temp_files

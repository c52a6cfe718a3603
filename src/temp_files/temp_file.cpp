#include "temp_file.h"

#include "temp_directory.h"

namespace temp_files {

TempFile::Creation TempFile::Create() {
  switch (FindTempDirectory(directory_)) {
    case TempDirectoryStatus::Missing:
      return Creation::NoTempDirectory;
    case TempDirectoryStatus::TooLong:
      return Creation::TooLong;
    case TempDirectoryStatus::Usable:
      break;
  }
  if (platform::CreateTempFile(directory_, platform::kTempFilePrefix, name_, &error_) == 0) {
    name_[0] = '\0';  // whatever the platform left there names no file
    return Creation::NoFile;
  }
  name_[platform::kTempNameCapacity - 1] = '\0';  // the platform's name fits; never read past it
  held_ = true;
  return Creation::Made;
}

bool TempFile::Delete() {
  if (!held_) return false;
  held_ = false;
  return platform::DeleteFileNamed(name_, &error_);
}

}  // namespace temp_files

// vexhost doctor: the files the DLL makes and reads: temporary files and vexilon.ini.
#include <cstring>
#include <vector>

#include "doctor.h"
#include "platform/platform.h"
#include "services/font_base.h"

namespace doctor {
namespace {

bool IsDirectory(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether section of file has key (the profile functions compare names without regard to
// case), told apart from a key that holds the empty text.
bool HasProfileKey(const char* section, const char* key, const char* file) {
  std::vector<char> names(32768);
  const DWORD length = GetPrivateProfileStringA(section, nullptr, "", names.data(),
                                                static_cast<DWORD>(names.size()), file);
  for (const char* name = names.data(); name < names.data() + length && *name != '\0';
       name += std::strlen(name) + 1) {
    if (_stricmp(name, key) == 0) return true;
  }
  return false;
}

}  // namespace

Check CheckTempDirectory(const Findings& /*findings*/) {
  Check check("temp-directory");
  char directory[platform::kTempDirectoryCapacity] = {};
  const DWORD length = GetTempPathA(sizeof directory, directory);
  if (length == 0 || length >= sizeof directory) {
    check.status = Status::Fail;
    check.found = length == 0 ? "GetTempPathA gives no temporary directory"
                              : Format("GetTempPathA needs %lu bytes, more than the DLL's %u",
                                       length, static_cast<unsigned>(sizeof directory));
    check.fix = "Set TEMP and TMP to a folder of the user's that exists, with a short path.";
    return check;
  }
  const std::string shown = FromAnsi(directory, length);
  check.found = Format("GetTempPathA gives '%s' (%lu characters)", shown.c_str(), length);
  if (!IsDirectory(directory)) {
    check.status = Status::Fail;
    check.found += ", which does not exist";
    check.fix = "Create the folder " + shown +
                ", or set TEMP and TMP to a folder of the user's that exists.";
    return check;
  }

  char name[platform::kTempNameCapacity] = {};
  if (GetTempFileNameA(directory, platform::kTempFilePrefix, 0, name) == 0) {
    check.status = Status::Fail;
    check.found += Format(", but no \"%s\" temporary file can be made there (%s)",
                          platform::kTempFilePrefix, ErrorText(GetLastError()).c_str());
    check.fix = "Give the user the right to create files in " + shown +
                ", or set TEMP and TMP to a folder where they can.";
    return check;
  }
  if (DeleteFileA(name)) {
    check.found += Format(": a \"%s\" temporary file was made and deleted there ('%s')",
                          platform::kTempFilePrefix, FromAnsi(name).c_str());
  } else {
    check.status = Status::Warn;
    check.found += Format(": a \"%s\" temporary file was made there, but cannot be deleted (%s)",
                          platform::kTempFilePrefix, ErrorText(GetLastError()).c_str());
    check.fix = "Give the user the right to delete their files in " + shown + ".";
  }
  return check;
}

Check CheckFontBase(const Findings& findings) {
  using namespace services;
  Check check("font-base");
  char windows[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
  const std::string file =
      std::string(windows, length < sizeof windows ? length : 0) + "\\" + kSettingsFile;
  const std::string shown = FromAnsi(file.c_str());
  const std::string answer = findings.fontBase != nullptr
                                 ? Format("the DLL returns %d", findings.fontBase())
                                 : std::string(
                                       "what the DLL returns is not known: it has no "
                                       "GetBaseVexilonFontNumberForMicroStation");

  if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
    check.found = Format("'%s' does not exist (the default is %s); %s", shown.c_str(),
                         kFontBaseDefault, answer.c_str());
    return check;
  }
  if (!HasProfileKey(kFontBaseSection, kFontBaseKey, kSettingsFile)) {
    check.found = Format("'%s' has no \"%s\" in [%s] (the default is %s); %s", shown.c_str(),
                         kFontBaseKey, kFontBaseSection, kFontBaseDefault, answer.c_str());
    return check;
  }
  char text[platform::kProfileTextCapacity] = {};
  GetPrivateProfileStringA(kFontBaseSection, kFontBaseKey, kFontBaseDefault, text, sizeof text,
                           kSettingsFile);
  check.found = Format("'%s': \"%s\" in [%s] is '%s'; %s", shown.c_str(), kFontBaseKey,
                       kFontBaseSection, FromAnsi(text).c_str(), answer.c_str());
  if (findings.fontBase == nullptr) return check;
  // The DLL reads as much of the text as makes a number; a text that is more than the
  // number it reads, or none, is not what its writer meant.
  const int value = findings.fontBase();
  if (Format("%d", value) != text) {
    check.status = Status::Warn;
    check.found += ", reading only as far as the text makes a number";
    check.fix = Format("Write the number alone, e.g. \"%s=%d\" in [%s] of %s.", kFontBaseKey, value,
                       kFontBaseSection, shown.c_str());
  }
  return check;
}

}  // namespace doctor

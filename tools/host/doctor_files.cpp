// vexhost doctor: the files the DLL makes and reads: temporary files and vexilon.ini.
#include <cstring>
#include <vector>

#include "doctor.h"
#include "platform/platform.h"
#include "temp_files/temp_directory.h"
#include "services/font_base.h"
#include "translation/messages.h"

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
  using temp_files::kLongestTempDirectory;
  Check check("temp-directory");
  const std::string setTemp = "Set TEMP and TMP to a folder of the user's that exists";

  wchar_t wide[platform::kWidePathCapacity] = {};
  const DWORD wideLength = GetTempPathW(platform::kWidePathCapacity, wide);
  char ansi[platform::kTempDirectoryCapacity] = {};
  const DWORD ansiLength = GetTempPathA(sizeof ansi, ansi);
  // The directory the DLL takes, by its own rule.
  char directory[platform::kTempDirectoryCapacity] = {};
  const temp_files::TempDirectoryStatus status = temp_files::FindTempDirectory(directory);
  const std::string shown = FromAnsi(directory);

  if (wideLength == 0 || wideLength >= platform::kWidePathCapacity) {
    check.status = Status::Fail;
    check.found = "GetTempPathW gives no temporary directory that fits in " +
                  Format("%u characters", static_cast<unsigned>(platform::kWidePathCapacity - 1));
    check.fix = setTemp + ", with a short path.";
    return check;
  }
  check.found = Format("GetTempPathA gives '%s' (%lu characters, at most %u for temporary files)",
                       FromAnsi(ansi, ansiLength < sizeof ansi ? ansiLength : 0).c_str(),
                       ansiLength, static_cast<unsigned>(kLongestTempDirectory));
  const bool spelt = status != temp_files::TempDirectoryStatus::Missing && ansiLength < sizeof ansi &&
                     std::strcmp(directory, ansi) == 0;
  if (!spelt) {
    check.found += "; the ANSI code page cannot spell the directory, '" + FromWide(wide) + "'";
  }
  if (status == temp_files::TempDirectoryStatus::Missing) {
    check.status = Status::Fail;
    check.found += Format(
        ", nor has it a short form that it can spell: the DLL finds no "
        "temporary directory, and a translation answers \"%s\"",
        translation::kNoTempDirectoryMessage);
    check.fix = setTemp + " and whose path the ANSI code page can spell, such as C:\\Temp.";
    return check;
  }
  if (!spelt) check.found += ", so the DLL takes its short form, '" + shown + "'";

  translation::Field noFile;
  translation::ComposeMessage(noFile, translation::kNoTransmissionFileMessage, directory);
  const std::string refusal = Format("a translation answers \"%s\"", FromAnsi(noFile).c_str());
  if (status == temp_files::TempDirectoryStatus::TooLong) {
    check.status = Status::Fail;
    check.found += Format(
        "; at %u characters it is too long for a temporary file's name, so the "
        "DLL makes none: %s, and a clipboard capture fails",
        static_cast<unsigned>(std::strlen(directory)), refusal.c_str());
    check.fix = setTemp + Format(", with a path of at most %u characters.",
                                 static_cast<unsigned>(kLongestTempDirectory));
    return check;
  }
  if (!IsDirectory(directory)) {
    check.status = Status::Fail;
    check.found += "; '" + shown + "' does not exist: " + refusal;
    check.fix = "Create the folder '" + shown +
                "', or set TEMP and TMP to a folder of the "
                "user's that exists.";
    return check;
  }

  // The length was checked: Windows refuses, and Wine overruns, a longer directory.
  char name[platform::kTempNameCapacity] = {};
  if (GetTempFileNameA(directory, platform::kTempFilePrefix, 0, name) == 0) {
    check.status = Status::Fail;
    check.found +=
        Format("; no \"%s\" temporary file can be made in '%s' (%s): %s", platform::kTempFilePrefix,
               shown.c_str(), ErrorText(GetLastError()).c_str(), refusal.c_str());
    check.fix = "Give the user the right to create files in '" + shown + "', or " +
                "set TEMP and TMP to a folder where they can.";
    return check;
  }
  if (DeleteFileA(name)) {
    check.found += Format("; a \"%s\" temporary file was made and deleted there ('%s')",
                          platform::kTempFilePrefix, FromAnsi(name).c_str());
  } else {
    check.status = Status::Warn;
    check.found += Format("; a \"%s\" temporary file was made there, but cannot be deleted (%s)",
                          platform::kTempFilePrefix, ErrorText(GetLastError()).c_str());
    check.fix = "Give the user the right to delete their files in '" + shown + "'.";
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
  const std::string answer =
      findings.fontBase != nullptr
          ? Format("the DLL returns %d", findings.fontBase())
          : "what the DLL returns is not known: " +
                findings.WithoutExport("GetBaseVexilonFontNumberForMicroStation");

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
    check.fix = Format("Write the number alone, e.g. \"%s=%d\" in [%s] of '%s'.", kFontBaseKey,
                       value, kFontBaseSection, shown.c_str());
  }
  return check;
}

}  // namespace doctor

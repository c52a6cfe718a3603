// vexhost doctor: the files the DLL makes and reads: temporary files and vexilon.ini.
#include <cstring>
#include <vector>

#include "doctor.h"
#include "platform/platform.h"
#include "temp_files/temp_directory.h"
#include "temp_files/temp_file.h"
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
  using temp_files::TempDirectorySpelling;
  using temp_files::TempDirectoryStatus;
  Check check("temp-directory");
  const std::string setTemp = "Set TEMP and TMP to a folder of the user's that exists";

  // The directory the DLL takes, by its own rule, and how it came to it.
  char directory[platform::kTempDirectoryCapacity];
  temp_files::TempDirectorySource source;
  const TempDirectoryStatus status = temp_files::FindTempDirectory(directory, &source);
  const std::string shown = FromAnsi(directory);
  const std::string lengths = Format("(%u characters, at most %u for temporary files)",
                                     static_cast<unsigned>(std::strlen(directory)),
                                     static_cast<unsigned>(kLongestTempDirectory));

  switch (source.spelling) {
    case TempDirectorySpelling::NoWideDirectory:
      check.status = Status::Fail;
      check.found = Format("GetTempPathW gives no temporary directory that fits in %u characters",
                           static_cast<unsigned>(platform::kWidePathCapacity - 1));
      check.fix = setTemp + ", with a short path.";
      return check;
    case TempDirectorySpelling::Exact:
      if (status == TempDirectoryStatus::Missing) {
        check.status = Status::Fail;
        check.found = Format("GetTempPathA gives no temporary directory that fits in %u characters",
                             static_cast<unsigned>(platform::kTempDirectoryCapacity - 1));
        check.fix = setTemp + ", with a short path.";
        return check;
      }
      check.found = "GetTempPathA gives '" + shown + "' " + lengths;
      break;
    case TempDirectorySpelling::ShortForm:
      check.found = "the ANSI code page cannot spell the directory, '" + FromWide(source.wide) +
                    "', so the DLL takes its short form, '" + shown + "' " + lengths;
      break;
    case TempDirectorySpelling::None:
      check.status = Status::Fail;
      check.found = Format(
          "the ANSI code page cannot spell the directory, '%s', nor has it a short form that it "
          "can spell: the DLL finds no temporary directory, and a translation answers \"%s\"",
          FromWide(source.wide).c_str(), translation::kNoTempDirectoryMessage);
      check.fix = setTemp + " and whose path the ANSI code page can spell, such as C:\\Temp.";
      return check;
  }

  translation::Field noFile;
  translation::ComposeMessage(noFile, translation::kNoTransmissionFileMessage, directory);
  const std::string refusal = Format("a translation answers \"%s\"", FromAnsi(noFile).c_str());
  if (status == TempDirectoryStatus::TooLong) {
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

  // A trial file, made and deleted as the DLL makes and deletes its own.
  temp_files::TempFile trial;
  const temp_files::TempFile::Creation creation = trial.Create();
  if (creation != temp_files::TempFile::Creation::Made) {
    const std::string error = creation == temp_files::TempFile::Creation::NoFile
                                  ? " (" + ErrorText(GetLastError()) + ")"
                                  : std::string();
    check.status = Status::Fail;
    check.found += Format("; no \"%s\" temporary file can be made in '%s'%s: %s",
                          platform::kTempFilePrefix, shown.c_str(), error.c_str(), refusal.c_str());
    check.fix = "Give the user the right to create files in '" + shown + "', or " +
                "set TEMP and TMP to a folder where they can.";
    return check;
  }
  const std::string name = FromAnsi(trial.Name());
  if (trial.Delete()) {
    check.found += Format("; a \"%s\" temporary file was made and deleted there ('%s')",
                          platform::kTempFilePrefix, name.c_str());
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
  const FontBaseSetting& setting = findings.fontBaseSetting;
  const std::string answer =
      findings.fontBase != nullptr
          ? Format("the DLL returns %d", setting.value)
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
  check.found = Format("'%s': \"%s\" in [%s] is '%s'; %s", shown.c_str(), kFontBaseKey,
                       kFontBaseSection, FromAnsi(setting.text).c_str(), answer.c_str());
  if (findings.fontBase == nullptr) return check;
  // The DLL reads as much of the text as makes a number; a text that is more than the
  // number it reads, or none, is not what its writer meant.
  if (Format("%d", setting.value) != setting.text) {
    check.status = Status::Warn;
    check.found += ", reading only as far as the text makes a number";
    check.fix = Format("Write the number alone, e.g. \"%s=%d\" in [%s] of '%s'.", kFontBaseKey,
                       setting.value, kFontBaseSection, shown.c_str());
  }
  return check;
}

}  // namespace doctor

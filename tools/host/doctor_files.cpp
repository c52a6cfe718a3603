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

// The user's environment, as a new sign-in gives it to the programs it starts.
constexpr char kUserEnvironment[] = "HKCU\\Environment";
// GetTempPath takes TMP first, then TEMP: a fix sets both.
constexpr const char* kTempVariables[] = {"TMP", "TEMP"};

std::wstring WideVariable(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

// A value of the user's environment in the registry, expanded; "" when there is none.
std::wstring UserEnvironmentValue(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::wstring();
  }
  wchar_t value[MAX_PATH] = {};
  DWORD size = sizeof value - sizeof value[0];
  DWORD type = 0;
  const LONG read =
      RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::wstring();
  if (type == REG_SZ) return value;
  wchar_t expanded[MAX_PATH] = {};
  const DWORD length = ExpandEnvironmentStringsW(value, expanded, MAX_PATH);
  return length > 0 && length <= MAX_PATH ? std::wstring(expanded) : std::wstring();
}

// The ANSI spelling of a folder when the code page spells it exactly and, with its
// trailing backslash, it leaves room for a temporary file's name; "" otherwise.
std::string UsableTempFolder(std::wstring folder) {
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  if (folder.empty()) return std::string();
  char ansi[platform::kTempDirectoryCapacity] = {};
  const std::uint32_t length = platform::SpellInAnsi(
      reinterpret_cast<const platform::WideChar*>(folder.c_str()), ansi, sizeof ansi);
  const std::size_t withBackslash = length + (folder.back() == L'\\' ? 0 : 1);
  if (length == 0 || !temp_files::FitsTempFileName(withBackslash) || !IsDirectory(ansi)) {
    return std::string();
  }
  return ansi;
}

// A temporary folder of the user's that the DLL can use, other than current (ANSI, with a
// trailing backslash): the one the user's environment names, else the one Windows makes
// for the user; "" when there is none.
std::string UsableUserTempFolder(const std::string& current) {
  const std::wstring profile = WideVariable(L"USERPROFILE");
  const std::wstring local = WideVariable(L"LOCALAPPDATA");
  std::vector<std::wstring> candidates = {UserEnvironmentValue(L"TMP"),
                                          UserEnvironmentValue(L"TEMP")};
  if (!local.empty()) candidates.push_back(local + L"\\Temp");
  if (!profile.empty()) {
    candidates.push_back(profile + L"\\AppData\\Local\\Temp");
    candidates.push_back(profile + L"\\Local Settings\\Temp");
    candidates.push_back(profile + L"\\Temp");
  }
  for (const std::wstring& candidate : candidates) {
    std::string folder = UsableTempFolder(candidate);
    if (folder.empty()) continue;
    const std::string withBackslash = folder.back() == '\\' ? folder : folder + "\\";
    if (_stricmp(withBackslash.c_str(), current.c_str()) != 0) return folder;
  }
  return std::string();
}

// The fix that points TMP and TEMP at another folder than current (ANSI, "" for none the
// DLL can name): lead, then the folder and the command that sets it in the user's
// environment, when one is found.
void SetTempFix(Check& check, const std::string& lead, const std::string& current) {
  const std::string folder = UsableUserTempFolder(current);
  if (folder.empty()) {
    check.fix = lead + Format(
                           " Set TMP and TEMP to a folder of the user's that exists, of at most "
                           "%u characters with its trailing backslash, and that the ANSI "
                           "code page can spell.",
                           static_cast<unsigned>(temp_files::kLongestTempDirectory));
    return;
  }
  const std::string shown = FromAnsi(folder.c_str());
  check.fix = lead + Format(
                         " Set the user's TMP and TEMP to '%s', a folder of theirs that "
                         "exists (%u characters with its backslash); the programs started "
                         "after the user signs in again take it.",
                         shown.c_str(), static_cast<unsigned>(folder.size() + 1));
  for (const char* variable : kTempVariables) {
    if (!check.command.empty()) check.command += " & ";
    check.command += "reg add " + PromptArgument(kUserEnvironment) + " /v " + variable + " /d " +
                     PromptArgument(shown) + " /f";
  }
}

// The whole temporary directory that GetTempPathW gives, however long.
std::wstring WholeWideTempDirectory() {
  std::vector<wchar_t> buffer(32768);
  const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  return length > 0 && length < buffer.size() ? std::wstring(buffer.data(), length)
                                              : std::wstring();
}

// What GetTempPathW reads first, TMP and then TEMP, as this process's environment holds it,
// however long: where the directory comes from when GetTempPathW gives none. Its name, and
// "" when neither is set.
const char* TempVariable(std::wstring* value) {
  for (const char* name : kTempVariables) {
    const std::wstring wideName(name, name + std::strlen(name));
    std::vector<wchar_t> buffer(32768);
    const DWORD length =
        GetEnvironmentVariableW(wideName.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length > 0 && length < buffer.size()) {
      value->assign(buffer.data(), length);
      return name;
    }
  }
  return "";
}

}  // namespace

Check CheckTempDirectory(const Findings& /*findings*/) {
  using temp_files::kLongestTempDirectory;
  using temp_files::TempDirectorySpelling;
  using temp_files::TempDirectoryStatus;
  Check check("temp-directory");

  // The directory the DLL takes, by its own rule, and how it came to it.
  char directory[platform::kTempDirectoryCapacity];
  temp_files::TempDirectorySource source;
  const TempDirectoryStatus status = temp_files::FindTempDirectory(directory, &source);
  const std::string shown = FromAnsi(directory);
  const std::string lengths = Format("(%u characters, at most %u for temporary files)",
                                     static_cast<unsigned>(std::strlen(directory)),
                                     static_cast<unsigned>(kLongestTempDirectory));
  const std::string notFound =
      Format("a translation answers \"%s\"", translation::kNoTempDirectoryMessage);

  switch (source.spelling) {
    case TempDirectorySpelling::NoWideDirectory: {
      check.status = Status::Fail;
      const std::wstring whole = WholeWideTempDirectory();
      const std::string wholeText = FromWide(reinterpret_cast<const char16_t*>(whole.c_str()));
      std::wstring variable;
      const char* variableName = TempVariable(&variable);
      const std::string variableText =
          FromWide(reinterpret_cast<const char16_t*>(variable.c_str()));
      check.found =
          whole.empty() && *variableName != '\0'
              ? Format(
                    "GetTempPathW gives no temporary directory: %s is '%s' (%u characters, at "
                    "most %u for temporary files), longer than the %u characters of a path",
                    variableName, variableText.c_str(), static_cast<unsigned>(variable.size()),
                    static_cast<unsigned>(kLongestTempDirectory),
                    static_cast<unsigned>(platform::kWidePathCapacity - 1))
          : whole.empty()
              ? "GetTempPathW gives no temporary directory, and neither TMP nor TEMP is set"
              : Format(
                    "GetTempPathW gives '%s' (%u characters, at most %u for temporary files): "
                    "longer than the %u characters of a path",
                    wholeText.c_str(), static_cast<unsigned>(whole.size()),
                    static_cast<unsigned>(kLongestTempDirectory),
                    static_cast<unsigned>(platform::kWidePathCapacity - 1));
      check.found += ", so the DLL finds no temporary directory: " + notFound;
      SetTempFix(check,
                 Format("The temporary directory is longer than the %u characters that "
                        "temporary files allow.",
                        static_cast<unsigned>(kLongestTempDirectory)),
                 "");
      return check;
    }
    case TempDirectorySpelling::Exact:
      if (status == TempDirectoryStatus::Missing) {
        check.status = Status::Fail;
        const std::string wide = FromWide(source.wide);
        check.found = Format(
            "GetTempPathA gives no temporary directory that fits in %u characters: the "
            "directory is '%s' (at most %u characters for temporary files), so the DLL finds "
            "none: %s",
            static_cast<unsigned>(platform::kTempDirectoryCapacity - 1), wide.c_str(),
            static_cast<unsigned>(kLongestTempDirectory), notFound.c_str());
        SetTempFix(check, "The temporary directory is too long in the ANSI code page.", "");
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
          "can spell: the DLL finds no temporary directory, and %s",
          FromWide(source.wide).c_str(), notFound.c_str());
      SetTempFix(check, "The ANSI code page cannot name the temporary directory.", "");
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
    SetTempFix(check,
               Format("The temporary directory is %u characters long, more than %u.",
                      static_cast<unsigned>(std::strlen(directory)),
                      static_cast<unsigned>(kLongestTempDirectory)),
               directory);
    return check;
  }
  if (!IsDirectory(directory)) {
    check.status = Status::Fail;
    check.found += "; '" + shown + "' does not exist: " + refusal;
    std::string folder = shown;
    while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    check.fix = "Create the folder '" + folder + "'.";
    // cmd's mkdir makes the folders above it too; it reads the name itself, without a C
    // runtime's rules, so a name with '%' in it is left to the user.
    if (folder.find('%') == std::string::npos) check.command = "mkdir \"" + folder + "\"";
    return check;
  }

  // A trial file, made and deleted as the DLL makes and deletes its own.
  temp_files::TempFile trial;
  const temp_files::TempFile::Creation creation = trial.Create();
  if (creation != temp_files::TempFile::Creation::Made) {
    const std::string error = creation == temp_files::TempFile::Creation::NoFile
                                  ? " (" + ErrorText(GetLastError(), "'" + shown + "'") + ")"
                                  : std::string();
    check.status = Status::Fail;
    check.found += Format("; no \"%s\" temporary file can be made in '%s'%s: %s",
                          platform::kTempFilePrefix, shown.c_str(), error.c_str(), refusal.c_str());
    SetTempFix(check,
               "Give the user the right to create files in '" + shown +
                   "', or point TMP and "
                   "TEMP at a folder where they can.",
               directory);
    return check;
  }
  const std::string name = FromAnsi(trial.Name());
  if (trial.Delete()) {
    check.found += Format("; a \"%s\" temporary file was made and deleted there ('%s')",
                          platform::kTempFilePrefix, name.c_str());
  } else {
    check.status = Status::Warn;
    check.found +=
        Format("; a \"%s\" temporary file was made there, but cannot be deleted (%s)",
               platform::kTempFilePrefix, ErrorText(GetLastError(), "'" + name + "'").c_str());
    check.fix = "Give the user the right to delete their files in '" + shown + "': '" + name +
                "' is left there.";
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
    check.fix = Format("Write the number alone, \"%s=%d\", in [%s] of '%s'.", kFontBaseKey,
                       setting.value, kFontBaseSection, shown.c_str());
  }
  return check;
}

}  // namespace doctor

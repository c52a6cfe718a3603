// vexhost doctor under Wine: one row per set-up a user may have, and the status each check
// must get for it, read from the JSON form with a real JSON parser (which also refuses
// text that is not UTF-8) and from the text form. Every fix says what to do without a
// placeholder and without sending the user to another check; every command a fix gives is
// run as printed at a command prompt (Wine's cmd.exe reading it as typed), and the checks
// that gave one must then be ok.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support.h"

namespace {

using systemtest::BinDirectory;
using systemtest::Registration;
using systemtest::ScopedEnvironment;
using systemtest::StandinPath;

// The checks in the order the doctor makes them.
constexpr std::size_t kCheckCount = 8;
const char* const kChecks[kCheckCount] = {"dll",          "registration",   "program",
                                          "running-copy", "temp-directory", "font-base",
                                          "cross-check",  "translation"};

constexpr DWORD kExitOk = 0;
constexpr DWORD kExitFailed = 1;
constexpr DWORD kExitUsage = 2;
constexpr DWORD kExitNoDll = 3;
constexpr DWORD kRunTimeoutMs = 60000;

// What the text form says first when a fix has a command, and how it sets a command apart.
constexpr char kCommandsNote[] =
    "The fixes' commands, after \"> \", are for a Windows command prompt (cmd.exe): paste each "
    "as it stands.";
constexpr char kFixLead[] = "      fix: ";
constexpr char kCommandLead[] = "      > ";

// Texts that stand for a value the user has to find out: a fix that names one where the
// doctor knows the value, or that sends the user to another check, fails its row.
const char* const kPlaceholders[] = {"PATH",    "real path",   "e.g.",
                                     "such as", "for example", "(see "};

struct Outcome {
  DWORD exitCode = 0;
  std::string output;  // standard output
};

// Runs commandLine, its standard input the file input (or the test's own), and waits for it
// to end.
Outcome RunProgram(const std::string& commandLine, HANDLE input = nullptr) {
  Outcome run;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    ADD_FAILURE() << "no pipe";
    return run;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input != nullptr ? input : GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  std::string line = commandLine;
  const BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(writeEnd);
  if (!started) {
    ADD_FAILURE() << "cannot start " << commandLine;
    CloseHandle(readEnd);
    return run;
  }
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(readEnd, chunk, sizeof chunk, &read, nullptr) && read > 0) {
    run.output.append(chunk, read);
  }
  CloseHandle(readEnd);
  if (WaitForSingleObject(process.hProcess, kRunTimeoutMs) != WAIT_OBJECT_0) {
    ADD_FAILURE() << commandLine << " did not end";
    TerminateProcess(process.hProcess, 1);
  }
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return run;
}

std::set<std::string> VxFilesIn(const std::string& directory) {
  const std::vector<std::string> names = systemtest::VxFilesIn(directory);
  return {names.begin(), names.end()};
}

// ANSI text (the text form, the registry) as UTF-8 (the JSON form).
std::string Utf8(const std::string& ansi) {
  return systemtest::Narrow(systemtest::Widen(ansi), CP_UTF8);
}

bool Is32BitOn64BitWindows() {
  BOOL wow64 = FALSE;
  return sizeof(void*) == 4 && IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// TMP and TEMP of the user's environment (HKCU\Environment), which a new sign-in gives to
// the programs it starts: kept as they were, and put back when the guard ends.
class UserTempSettings {
 public:
  UserTempSettings() {
    for (Setting& setting : settings_)
      setting.had = Read(setting.name, &setting.type, &setting.data);
  }
  ~UserTempSettings() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    for (const Setting& setting : settings_) {
      if (setting.had) {
        RegSetValueExA(key, setting.name, 0, setting.type,
                       reinterpret_cast<const BYTE*>(setting.data.data()),
                       static_cast<DWORD>(setting.data.size()));
      } else {
        RegDeleteValueA(key, setting.name);
      }
    }
    RegCloseKey(key);
  }
  UserTempSettings(const UserTempSettings&) = delete;
  UserTempSettings& operator=(const UserTempSettings&) = delete;

  // The value a new sign-in gives the variable (expanded); "" when none.
  static std::string SignedIn(const char* name) {
    DWORD type = 0;
    std::string data;
    if (!Read(name, &type, &data)) return std::string();
    const std::string text = data.c_str();
    if (type != REG_EXPAND_SZ) return text;
    char expanded[MAX_PATH * 2] = {};
    ExpandEnvironmentStringsA(text.c_str(), expanded, sizeof expanded - 1);
    return expanded;
  }

 private:
  static constexpr char kKey[] = "Environment";
  struct Setting {
    const char* name;
    bool had = false;
    DWORD type = 0;
    std::string data = "";
  };

  static bool Read(const char* name, DWORD* type, std::string* data) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
      return false;
    }
    char value[MAX_PATH * 2] = {};
    DWORD size = sizeof value - 1;
    const bool read = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(value),
                                       &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (read) data->assign(value, size);
    return read;
  }

  Setting settings_[2] = {{"TMP"}, {"TEMP"}};
};

// One set-up of the machine, undone when it ends: the registration, the environment that
// vexhost inherits (TEMP, TMP), files in a scratch directory, programs placed in folders,
// vexilon.ini, a running copy of the application and the user's environment settings.
class Scene {
 public:
  Scene() : tempDirectory_(systemtest::TempDirectory()) {}

  const std::string& Scratch() const { return scratch_.Path(); }
  const std::string& TempDirectory() const { return tempDirectory_; }

  void Register(const std::string& commandLine,
                Registration::Stored stored = Registration::Stored::Text,
                Registration::Where where = Registration::Where::ClassesRoot) {
    registration_.emplace(commandLine, stored, where);
  }
  void Unregister() { registration_.emplace(); }

  // A folder of the scratch directory with a copy of the stand-in in it; its path.
  std::string CopyStandin(const std::string& folder) {
    CreateDirectoryA((Scratch() + folder).c_str(), nullptr);
    const std::string path = Scratch() + folder + "\\vexilon-standin.exe";
    EXPECT_TRUE(CopyFileA(StandinPath().c_str(), path.c_str(), FALSE)) << path;
    return path;
  }

  // A copy of the file at from, at to (a full path), in folders made for it and removed
  // with it.
  void Place(const std::string& from, const std::string& to) {
    const std::string folder = to.substr(0, to.find_last_of('\\'));
    placed_.push_back(std::make_unique<systemtest::MadeFolder>(systemtest::Widen(folder)));
    EXPECT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << to;
  }

  // vexhost is run from that copy of it instead of the build's.
  void RunHostAt(const std::string& path) { host_ = path; }
  std::string Host() const { return host_.empty() ? BinDirectory() + "vexhost.exe" : host_; }

  // An environment variable that vexhost inherits.
  void SetEnvironment(const std::string& name, const std::string& value) {
    environment_.push_back(std::make_unique<ScopedEnvironment>(name, value));
  }

  // The temporary directory that vexhost sees (with a trailing backslash).
  void SetTempDirectory(const std::string& directory) {
    tempDirectory_ = directory;
    SetEnvironment("TMP", directory);
    SetEnvironment("TEMP", directory);
  }

  // A temporary directory, made for the scene, that vexhost sees.
  void UseTempDirectory(const std::wstring& folder) {
    temp_ = std::make_unique<systemtest::ScopedTempDirectory>(folder);
    wchar_t shortForm[MAX_PATH] = {};
    GetShortPathNameW(folder.c_str(), shortForm, MAX_PATH);
    tempDirectory_ = shortForm[0] != L'\0' ? systemtest::Narrow(shortForm) + "\\"
                                           : systemtest::Narrow(folder) + "\\";
  }

  // What a new sign-in gives vexhost, once the user's TMP and TEMP settings were set.
  void SignInAgain() {
    for (const char* name : {"TMP", "TEMP"}) {
      const std::string value = UserTempSettings::SignedIn(name);
      if (!value.empty()) signIn_.push_back(std::make_unique<ScopedEnvironment>(name, value));
    }
    tempDirectory_ = systemtest::TempDirectory();
  }

  void WriteSettings(const std::string& text) { EXPECT_TRUE(settings_.Write(text)); }

  void StartStandin(WORD show) { running_ = std::make_unique<systemtest::RunningStandin>(show); }

  // A sign document in the scratch directory.
  std::string Document() const {
    const std::string path = Scratch() + "front.vxn";
    systemtest::WriteWholeFile(path, "VXN sample sign: FRONT\r\n");
    return path;
  }

  std::vector<std::string> before;  // vexhost's arguments before "doctor"
  std::vector<std::string> after;   // the doctor's arguments

 private:
  systemtest::ScratchDirectory scratch_;
  std::string tempDirectory_;
  systemtest::SettingsFile settings_;
  UserTempSettings userTemp_;
  std::optional<Registration> registration_;
  std::vector<std::unique_ptr<systemtest::MadeFolder>> placed_;
  std::string host_;
  std::vector<std::unique_ptr<ScopedEnvironment>> environment_;
  std::unique_ptr<systemtest::ScopedTempDirectory> temp_;
  std::unique_ptr<systemtest::RunningStandin> running_;
  // Last, so that it is undone first: it stands over the scene's own TMP and TEMP.
  std::vector<std::unique_ptr<ScopedEnvironment>> signIn_;
};

// A text that must stand in the found, fix or command text of a check (UTF-8).
struct Mention {
  const char* check;
  const char* text;
};

struct Row {
  const char* name;
  void (*setUp)(Scene& scene);
  DWORD exitCode;
  // The status of each check of kChecks: "ok", "warn", "FAIL", or null when the check is
  // not made.
  std::array<const char*, kCheckCount> statuses;
  std::vector<Mention> mentions;
  // What the checks say once the fixes' commands have run (and each check that gave one is
  // ok).
  std::vector<Mention> afterFixes = {};
  // Texts that must not stand in a check's texts.
  std::vector<Mention> absent = {};
  // Where the set-up can be had: null for every kind of Windows.
  bool (*applies)() = nullptr;
};

void RegisterStandin(Scene& scene) { scene.Register(StandinPath() + " %1"); }

void RegisterQuoted(Scene& scene) { scene.Register("\"" + StandinPath() + "\" \"%1\""); }

// The stand-in registered through a variable that vexhost's environment sets.
void RegisterWithVariable(Scene& scene, Registration::Stored stored) {
  const std::string bin = BinDirectory();
  scene.SetEnvironment("VEXILON_DOCTOR_HOME", bin.substr(0, bin.size() - 1));
  scene.Register("%VEXILON_DOCTOR_HOME%\\vexilon-standin.exe %1", stored);
}

// Where an installer puts the program: the 64-bit programs' folder on 64-bit Windows.
constexpr char kInstalledProgram[] = "C:\\Program Files\\Vexilon\\Vexilon.exe";

const Row kRows[] = {
    {"installed and working",
     RegisterStandin,
     kExitOk,
     {"ok", "ok", "ok", "ok", "ok", "ok", "ok", nullptr},
     {{"program", "above 3.09, so the DLL asks it to translate"},
      {"running-copy", "RunVexilon would start"},
      {"running-copy", "stays up when started (its window of the class \"VexilonMain\" after "},
      {"cross-check", "the DLL answers as the rules vexhost was built with: GetVexilonPath '"},
      {"cross-check", "vexilon-standin.exe', GetBaseVexilonFontNumberForMicroStation "},
      {"cross-check", ", vxAtoF('3.10') 3.1"}}},
    {"not registered, and nothing installed",
     [](Scene& scene) { scene.Unregister(); },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", "ok", "ok", "ok", nullptr},
     {{"registration", "You need Vexilon on this computer"},
      {"registration", "Install Vexilon, whose installer registers it; no program file is at '"},
      {"registration", "\\Vexilon\\Vexilon.exe'"},
      {"running-copy", "Unable to run Vexilon on this computer."}}},
    {"not registered, the program installed in the program folder",
     [](Scene& scene) {
       scene.Unregister();
       scene.Place(StandinPath(), kInstalledProgram);
     },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", "ok", "ok", "ok", nullptr},
     {{"registration",
       "Nothing registers the program. Register 'C:\\Program Files\\Vexilon\\"
       "Vexilon.exe \"%1\"' in the machine's classes"},
      {"registration",
       "reg add \"HKLM\\Software\\Classes\\Vexilon Sign\\shell\\open\\command\" "
       "/ve /d \"C:\\Program Files\\Vexilon\\Vexilon.exe \\\"%1\\\"\" /f"}},
     {{"registration", "REG_SZ 'C:\\Program Files\\Vexilon\\Vexilon.exe \"%1\"'"}}},
    {"a registration in the user's classes only",
     [](Scene& scene) {
       scene.Register(StandinPath() + " %1", Registration::Stored::Text,
                      Registration::Where::UserClasses);
     },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", "ok", "ok", "ok", nullptr},
     {{"registration",
       "does not exist, although the user's classes (HKCU\\Software\\Classes) "
       "hold it, REG_SZ '"},
      {"registration", "HKEY_CLASSES_ROOT shows only the machine's classes here."},
      {"registration",
       "in the machine's classes (HKLM\\Software\\Classes; at a command prompt "
       "run as administrator)"}},
     {{"registration", "from the machine's classes"}}},
    {"a quoted registration",
     RegisterQuoted,
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", "ok", "ok", "ok", nullptr},
     {{"registration", "quotation marks"},
      {"registration", "vexilon-standin.exe \\\"%1\\\"\" /f"},
      {"program", "Cannot access Vexilon at \""}},
     {{"registration", "vexilon-standin.exe \"%1\"' ("}}},
    {"a REG_EXPAND_SZ registration",
     [](Scene& scene) { RegisterWithVariable(scene, Registration::Stored::ExpandableText); },
     kExitOk,
     {"ok", "ok", "ok", "ok", "ok", "ok", "ok", nullptr},
     {{"registration", "REG_EXPAND_SZ '%VEXILON_DOCTOR_HOME%\\vexilon-standin.exe %1'"},
      {"registration", "which the DLL expands"},
      {"program", sizeof(void*) == 8 ? "vexilon-standin.exe': a 64-bit Windows program"
                                     : "vexilon-standin.exe': a 32-bit Windows program"}}},
    // The prompt that runs the fix has the variable set too: stored unexpanded all the same.
    {"a REG_SZ registration with a variable",
     [](Scene& scene) { RegisterWithVariable(scene, Registration::Stored::Text); },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", "ok", "ok", "ok", nullptr},
     {{"registration", "keeps %VEXILON_DOCTOR_HOME% unexpanded"},
      {"registration", "The DLL expands variables only in a REG_EXPAND_SZ value."},
      {"registration",
       "/t REG_EXPAND_SZ /d %\"VEXILON_DOCTOR_HOME\"%\"\\vexilon-standin.exe "
       "\\\"%1\\\"\" /f"},
      {"program", "nothing at '%VEXILON_DOCTOR_HOME%\\vexilon-standin.exe'"}},
     {{"registration",
       "REG_EXPAND_SZ '%VEXILON_DOCTOR_HOME%\\vexilon-standin.exe \"%1\"' (46 characters)"}}},
    {"%ProgramFiles% for a program in the 64-bit programs' folder, in a 32-bit host",
     [](Scene& scene) {
       scene.Place(StandinPath(), kInstalledProgram);
       scene.Register("%ProgramFiles%\\Vexilon\\Vexilon.exe \"%1\"",
                      Registration::Stored::ExpandableText);
     },
     kExitFailed,
     {"ok", "ok", "FAIL", "warn", "ok", "ok", "ok", nullptr},
     {{"program", "nothing at 'C:\\Program Files (x86)\\Vexilon\\Vexilon.exe'"},
      {"program", "%ProgramW6432% names 'C:\\Program Files', where the program is"},
      {"program",
       "/t REG_EXPAND_SZ /d %\"ProgramW6432\"%\"\\Vexilon\\Vexilon.exe \\\"%1\\\"\" /f"}},
     {{"registration", "REG_EXPAND_SZ '%ProgramW6432%\\Vexilon\\Vexilon.exe \"%1\"'"},
      {"program", "'C:\\Program Files\\Vexilon\\Vexilon.exe': a "}},
     {},
     Is32BitOn64BitWindows},
    {"a folder at the program path",
     [](Scene& scene) {
       CreateDirectoryA((scene.Scratch() + "Vexilon.exe").c_str(), nullptr);
       scene.Register(scene.Scratch() + "Vexilon.exe %1");
     },
     kExitFailed,
     {"ok", "ok", "FAIL", "warn", "ok", "ok", "ok", nullptr},
     {{"program", "is a folder"},
      {"program", "Cannot find Vexilon at"},
      {"program", "Register the path of the program file itself, not of the folder '"}}},
    {"nothing at the program path",
     [](Scene& scene) { scene.Register(scene.Scratch() + "missing\\Vexilon.exe %1"); },
     kExitFailed,
     {"ok", "ok", "FAIL", "warn", "ok", "ok", "ok", nullptr},
     {{"program", "nothing at"},
      {"program", "Cannot access Vexilon at"},
      {"program", "\\missing' does not exist."}}},
    // Nothing installed, so no program file to register: the fix says what the path must be
    // (tests/system/test_hostile.cpp runs the command the doctor gives once one is installed).
    {"a program path without a folder",
     [](Scene& scene) { scene.Register("Vexilon.exe %1"); },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", "ok", "ok", "ok", nullptr},
     {{"registration",
       "the registered program path has no folder from a drive or a share "
       "('Vexilon.exe')"},
      {"registration", "Register in place of 'Vexilon.exe' the full path of the program file"},
      {"program", "Cannot access Vexilon at Vexilon.exe."},
      {"running-copy", "RunVexilon would start nothing, since 'Vexilon.exe' is no full path"}}},
    {"a registration that expands to more than 511 characters",
     [](Scene& scene) {
       scene.SetEnvironment("VEXILON_DOCTOR_PAD", std::string(500, 'p'));
       // Before "%1": the expansion takes "%1\" %" for a name and goes on after it.
       scene.Register(StandinPath() + " %VEXILON_DOCTOR_PAD% \"%1\"",
                      Registration::Stored::ExpandableText);
     },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", "ok", "ok", "ok", nullptr},
     {{"registration", "characters, more than the 511 the DLL takes"},
      {"registration", "The DLL takes a command line of at most 511 characters"}},
     {{"registration", "vexilon-standin.exe \"%1\"' ("}}},
    {"no version resource",
     [](Scene& scene) { scene.Register(StandinPath("noversion") + " %1"); },
     kExitFailed,
     {"ok", "ok", "FAIL", "ok", "ok", "ok", "ok", nullptr},
     {{"program", "no version resource"},
      {"program", "Cannot find Vexilon at"},
      {"program", "the DLL reads no version from '"}}},
    {"version 3.09",
     [](Scene& scene) { scene.Register(StandinPath("3.09") + " %1"); },
     kExitFailed,
     {"ok", "ok", "FAIL", "ok", "ok", "ok", "ok", nullptr},
     {{"program", "FileVersion '3.09'"},
      {"program", "The installed version of Vexilon Version 3.09 does not have the ability"},
      {"program", "the DLL does not ask 3.09 to translate"}}},
    {"a program that ends at its start",
     [](Scene& scene) { scene.Register(BinDirectory() + "vexilon-ends-at-start.exe %1"); },
     kExitOk,
     {"ok", "ok", "ok", "warn", "ok", "ok", "ok", nullptr},
     {{"running-copy", "vexilon-ends-at-start.exe', which ends "},
      {"running-copy", "after its start, with exit code 1"},
      {"running-copy", "Start '"}}},
    {"a running copy, minimised",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.StartStandin(SW_SHOWMINNOACTIVE);
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", "ok", "ok", "ok", nullptr},
     {{"running-copy", "minimised: RunVexilon would bring it to the front and restore it"}}},
    {"a running copy, hidden",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.StartStandin(SW_HIDE);
     },
     kExitOk,
     {"ok", "ok", "ok", "warn", "ok", "ok", "ok", nullptr},
     {{"running-copy", "hidden: RunVexilon would bring it to the front, where nobody sees it"},
      {"running-copy", "taskkill /PID "}},
     {{"running-copy", "stays up when started"}}},
    {"the temporary directory missing",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.SetTempDirectory(scene.Scratch() + "gone\\deeper\\");
     },
     kExitFailed,
     {"ok", "ok", "ok", "ok", "FAIL", "ok", "ok", nullptr},
     {{"temp-directory", "does not exist"}, {"temp-directory", "\\gone\\deeper\""}},
     {{"temp-directory", "gone\\deeper\\VX"}}},
    {"a temporary directory of 246 characters",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.UseTempDirectory(systemtest::FolderOfLength(246));
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", "ok", "ok", "ok", nullptr},
     {{"temp-directory",
       "(246 characters, at most 246 for temporary files); a \"VX\" temporary "
       "file was made and deleted there"}}},
    {"a temporary directory of 247 characters",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.UseTempDirectory(systemtest::FolderOfLength(247));
     },
     kExitFailed,
     {"ok", "ok", "ok", "ok", "FAIL", "ok", "ok", nullptr},
     {{"temp-directory", "too long for a temporary file's name"},
      {"temp-directory", "No transmission file can be made in C:\\ttt"},
      {"temp-directory", "The temporary directory is 247 characters long, more than 246."},
      {"temp-directory", "reg add \"HKCU\\Environment\" /v TMP /d \""}}},
    {"a temporary directory of 265 characters",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.SetTempDirectory(systemtest::Narrow(systemtest::FolderOfLength(265)) + "\\");
     },
     kExitFailed,
     {"ok", "ok", "ok", "ok", "FAIL", "ok", "ok", nullptr},
     {{"temp-directory", "(265 characters, at most 246 for temporary files)"},
      {"temp-directory", "The temporary directory cannot be found."},
      {"temp-directory", " & reg add \"HKCU\\Environment\" /v TEMP /d \""}}},
    {"a temporary directory outside the code page",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.UseTempDirectory(systemtest::kPolishTemp);
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", "ok", "ok", "ok", nullptr},
     {{"temp-directory",
       u8"cannot spell the directory, 'C:\\users\\\u0141ukasz \u017B\u00F3\u0142\u0107\\Temp\\'"},
      {"temp-directory", "so the DLL takes its short form"},
      {"temp-directory", "temporary file was made and deleted there"}}},
    {"vexilon.ini holding 12pt",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.WriteSettings("[MicroStation Translation]\r\nFont Base=12pt\r\n");
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", "ok", "warn", "ok", nullptr},
     {{"font-base", "'12pt'; the DLL returns 12"}, {"font-base", "\"Font Base=12\""}}},
    {"--translate with the stand-in",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.after = {"--translate", scene.Document()};
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", "ok", "ok", "ok", "ok"},
     {{"translation", "front.isf' (it exists), ErrorMessage '', HasError 0"},
      {"translation", "vexilon-standin.exe' stays up when started"}}},
    {"--translate with a quoted registration",
     [](Scene& scene) {
       RegisterQuoted(scene);
       scene.after = {"--translate", scene.Document()};
     },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", "ok", "ok", "ok", "FAIL"},
     {{"translation", "ErrorMessage 'Cannot access Vexilon at \""},
      {"translation", "vexilon-standin.exe \\\"%1\\\"\" /f"}},
     {{"translation", "HasError 0"}}},
    {"--translate without a registration",
     [](Scene& scene) {
       scene.Unregister();
       scene.after = {"--translate", scene.Document()};
     },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", "ok", "ok", "ok", "FAIL"},
     {{"translation", "ErrorMessage 'You need Vexilon on this computer"},
      {"translation", "Install Vexilon, whose installer registers it"}}},
    {"cp1252 letters in the temporary directory and the program path",
     [](Scene& scene) {
       const std::string temp = scene.Scratch() + "M\xFCller Temp\\";
       CreateDirectoryA(temp.c_str(), nullptr);
       scene.Register(scene.CopyStandin("Gr\xF6\xDF"
                                        "e") +
                      " %1");
       scene.SetTempDirectory(temp);
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", "ok", "ok", "ok", nullptr},
     {{"registration", u8"Gr\u00f6\u00dfe\\vexilon-standin.exe"},
      {"program", u8"Gr\u00f6\u00dfe\\vexilon-standin.exe"},
      {"temp-directory", u8"M\u00fcller Temp\\VX"}}},
    {"--dll naming no file",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.before = {"--dll", scene.Scratch() + "Nope\\VexilonDll.dll"};
     },
     kExitNoDll,
     {"FAIL", "ok", nullptr, "ok", "ok", "ok", nullptr, nullptr},
     {{"dll", "cannot load"},
      {"dll", "there is no file at '"},
      {"dll", "\\Nope' does not exist"},
      {"dll", "VexilonDll.dll', beside vexhost.exe, is one."},
      {"registration", "not known: the DLL is not loaded"}}},
    {"vexhost without the DLL beside it",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.Place(BinDirectory() + "vexhost.exe", scene.Scratch() + "alone\\vexhost.exe");
       scene.RunHostAt(scene.Scratch() + "alone\\vexhost.exe");
     },
     kExitNoDll,
     {"FAIL", "ok", nullptr, "ok", "ok", "ok", nullptr, nullptr},
     {{"dll", "no VexilonDll.dll in '"},
      {"dll", "\\alone\\' (vexhost's folder)"},
      {"dll", sizeof(void*) == 8 ? "the 64-bit VexilonDll.dll of the win64 package"
                                 : "the 32-bit VexilonDll.dll of the win32 package"}}},
    {"a file that is no DLL",
     [](Scene& scene) {
       RegisterStandin(scene);
       systemtest::WriteWholeFile(scene.Scratch() + "VexilonDll.dll", "not a DLL\r\n");
       scene.before = {"--dll", scene.Scratch() + "VexilonDll.dll"};
     },
     kExitNoDll,
     {"FAIL", "ok", nullptr, "ok", "ok", "ok", nullptr, nullptr},
     {{"dll", "(error 193, "},
      {"dll", "VexilonDll.dll' is no Windows DLL at all"},
      {"dll", "VexilonDll.dll', beside vexhost.exe, is one."}},
     {},
     {{"dll", "%1"}}},
    // The loader refuses a DLL whose header names the other processor with error 193, whose
    // system text has an insert ("%1") to fill.
    {"a DLL of the other architecture",
     [](Scene& scene) {
       RegisterStandin(scene);
       std::string dll;
       EXPECT_TRUE(systemtest::ReadWholeFile(BinDirectory() + "VexilonDll.dll", &dll));
       constexpr std::size_t kNewHeaderOffset = 0x3C;
       constexpr std::size_t kMachineOffset = 4;  // after "PE\0\0"
       constexpr char kOtherMachine[2][2] = {{'\x64', '\x86'}, {'\x4C', '\x01'}};
       const std::size_t pe = dll.size() > kNewHeaderOffset + 4
                                  ? static_cast<unsigned char>(dll[kNewHeaderOffset]) |
                                        static_cast<unsigned char>(dll[kNewHeaderOffset + 1]) << 8
                                  : dll.size();
       ASSERT_LT(pe + kMachineOffset + 2, dll.size());
       const char* other = kOtherMachine[sizeof(void*) == 8 ? 1 : 0];
       dll[pe + kMachineOffset] = other[0];
       dll[pe + kMachineOffset + 1] = other[1];
       const std::string path = scene.Scratch() + "other\\VexilonDll.dll";
       CreateDirectoryA((scene.Scratch() + "other").c_str(), nullptr);
       EXPECT_TRUE(systemtest::WriteWholeFile(path, dll));
       scene.before = {"--dll", path};
     },
     kExitNoDll,
     {"FAIL", "ok", nullptr, "ok", "ok", "ok", nullptr, nullptr},
     {{"dll", "(error 193, "},
      {"dll", sizeof(void*) == 8 ? "is a 32-bit DLL, and vexhost, like the host, is a 64-bit"
                                 : "is a 64-bit DLL, and vexhost, like the host, is a 32-bit"},
      {"dll", "VexilonDll.dll', beside vexhost.exe, is one."}},
     {},
     {{"dll", "%1"}}},
    // The other checks report what vexhost's own rules find; only the cross-check says
    // that the loaded DLL answers otherwise, with both answers.
    {"a DLL that answers otherwise",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.WriteSettings("[MicroStation Translation]\r\nFont Base=12\r\n");
       scene.before = {"--dll", BinDirectory() + "vexilon-divergent.dll"};
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", "ok", "ok", "warn", nullptr},
     {{"font-base", "'12'; the DLL returns 12"},
      {"cross-check",
       "the DLL answers otherwise than the rules vexhost was built with: "
       "GetVexilonPath gives 'C:\\Elsewhere\\Vexilon.exe' in the DLL, '"},
      {"cross-check", "vexilon-standin.exe' by vexhost's rules"},
      {"cross-check",
       "GetBaseVexilonFontNumberForMicroStation gives 7 in the DLL, 12 by vexhost's rules"},
      {"cross-check", "vxAtoF('3.10') gives 2.5 in the DLL, 3.1 by vexhost's rules"},
      {"cross-check", "Use the VexilonDll.dll and the vexhost.exe of one package"}}},
    {"a DLL without the exports",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.before = {"--dll", BinDirectory() + "vexilon-partial.dll"};
     },
     kExitFailed,
     {"FAIL", "ok", nullptr, "ok", "ok", "ok", nullptr, nullptr},
     {{"registration", "not known: the DLL has no GetVexilonPath"},
      {"dll",
       "exports missing: RunVexilon, GetVexilonPath, GetVexilonTranslation, vxAtoF, "
       "GetVexilonClipboardDataToSignFile, GetBaseVexilonFontNumberForMicroStation, "
       "vxGetColorDef"}}},
};

// The two translations that run out of time take the DLL's whole wait (about 30 s) each:
// they run in tests of their own, in the JSON form only.
const Row kRanOutOfTime[] = {
    {"--translate, the program ending at its start",
     [](Scene& scene) {
       scene.Register(BinDirectory() + "vexilon-ends-at-start.exe %1");
       scene.after = {"--translate", scene.Document()};
     },
     kExitFailed,
     {"ok", "ok", "ok", "warn", "ok", "ok", "ok", "FAIL"},
     {{"translation", "ErrorMessage 'Translation process ran out of time.'"},
      {"translation", "The translation ran out of time because '"},
      {"translation", "vexilon-ends-at-start.exe' ends "},
      {"translation", "with exit code 1: it never read the transmission file."}}},
    {"--translate, the application never answering",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.SetEnvironment("VEXILON_STANDIN_ANSWER", "never");
       scene.after = {"--translate", scene.Document()};
     },
     kExitFailed,
     {"ok", "ok", "ok", "ok", "ok", "ok", "ok", "FAIL"},
     {{"translation", "ErrorMessage 'Translation process ran out of time.'"},
      {"translation", "Vexilon did not answer: the DLL waited "},
      {"translation", "(3000 reads of \"Transmission Complete\", 10 ms apart"},
      {"translation", "vexilon-standin.exe' stays up when started"},
      {"translation", "none of its copies runs now"},
      {"translation", "tasklist /FI \"IMAGENAME eq vexilon-standin.exe\""}}},
};

std::vector<std::string> DoctorArguments(const Scene& scene, bool json) {
  std::vector<std::string> arguments = scene.before;
  arguments.push_back("doctor");
  if (json) arguments.push_back("--json");
  arguments.insert(arguments.end(), scene.after.begin(), scene.after.end());
  return arguments;
}

Outcome RunDoctor(const Scene& scene, bool json) {
  std::string commandLine = "\"" + scene.Host() + "\"";
  for (const std::string& argument : DoctorArguments(scene, json)) {
    commandLine += " \"" + argument + "\"";
  }
  return RunProgram(commandLine);
}

using Statuses = std::vector<std::pair<std::string, std::string>>;

// One check as a form of the report gives it.
struct Reported {
  std::string check;
  std::string status;
  std::string found = "";
  std::string fix = "";
  std::string command = "";  // "" for none
};

Statuses StatusesOf(const std::vector<Reported>& checks) {
  Statuses statuses;
  for (const Reported& check : checks) statuses.emplace_back(check.check, check.status);
  return statuses;
}

// The texts of the check, found, fix and command joined by line ends; "" when it was not
// made.
std::string TextOf(const std::vector<Reported>& checks, const std::string& name) {
  for (const Reported& check : checks) {
    if (check.check == name) return check.found + "\n" + check.fix + "\n" + check.command;
  }
  return "";
}

// The JSON form: an array of objects with the string members check, status, found and fix
// and the member command (a string or null), and nothing else; fix is empty exactly when
// the status is ok, and an ok check has no command.
std::vector<Reported> ParseJson(const std::string& output) {
  std::vector<Reported> checks;
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(output);
  } catch (const nlohmann::json::exception& error) {
    ADD_FAILURE() << "not JSON (" << error.what() << "):\n" << output;
    return checks;
  }
  EXPECT_TRUE(document.is_array());
  for (const nlohmann::json& check : document) {
    EXPECT_TRUE(check.is_object() && check.size() == 5) << check.dump();
    for (const char* member : {"check", "status", "found", "fix"}) {
      EXPECT_TRUE(check.contains(member) && check[member].is_string()) << member;
    }
    EXPECT_TRUE(check.contains("command") &&
                (check["command"].is_null() || check["command"].is_string()))
        << check.dump();
    if (!check.contains("check") || !check.contains("fix") || !check.contains("command")) continue;
    Reported reported;
    reported.check = check.value("check", "");
    reported.status = check.value("status", "");
    reported.found = check.value("found", "");
    reported.fix = check.value("fix", "");
    if (check["command"].is_string()) {
      reported.command = check["command"].get<std::string>();
      EXPECT_NE(reported.command, "") << check.dump();
    }
    EXPECT_TRUE(reported.status == "ok" || reported.status == "warn" || reported.status == "FAIL")
        << reported.status;
    EXPECT_NE(reported.found, "");
    EXPECT_EQ(reported.fix.empty(), reported.status == "ok") << check.dump();
    EXPECT_TRUE(reported.status != "ok" || reported.command.empty()) << check.dump();
    checks.push_back(reported);
  }
  return checks;
}

// The text form: the note on commands first when a fix has one, then "STATUS CHECK FOUND"
// lines, each warn and FAIL followed by a "fix:" line and, where it has a command, a
// "> COMMAND" line; then one summary line. Texts as printed (ANSI), as UTF-8.
std::vector<Reported> ParseText(const std::string& output) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < output.size();) {
    const std::size_t end = output.find('\n', at);
    std::string line = output.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end == std::string::npos ? output.size() : end + 1;
  }
  std::vector<Reported> checks;
  const bool noted = !lines.empty() && lines[0] == kCommandsNote;
  for (std::size_t i = noted ? 1 : 0; i + 1 < lines.size(); ++i) {
    char status[8] = {};
    char name[32] = {};
    if (std::sscanf(lines[i].c_str(), "%7s %31s", status, name) != 2) {
      ADD_FAILURE() << "line " << i << ": " << lines[i];
      continue;
    }
    Reported check{name, status};
    if (check.status != "ok" && i + 1 < lines.size()) {
      ++i;
      EXPECT_EQ(lines[i].rfind(kFixLead, 0), 0u) << lines[i];
      check.fix = Utf8(lines[i].substr(std::min(lines[i].size(), sizeof kFixLead - 1)));
      if (i + 1 < lines.size() && lines[i + 1].rfind(kCommandLead, 0) == 0) {
        check.command = Utf8(lines[++i].substr(sizeof kCommandLead - 1));
      }
    }
    checks.push_back(check);
  }
  EXPECT_FALSE(lines.empty() || lines.back().rfind("doctor: ", 0) != 0) << output;
  bool anyCommand = false;
  for (const Reported& check : checks) anyCommand = anyCommand || !check.command.empty();
  EXPECT_EQ(noted, anyCommand) << "the note on commands:\n" << output;
  return checks;
}

// What every fix must be: about its own check, with the values the doctor found; and every
// registration it stores passes the document's name quoted.
void CheckFixesStandAlone(const std::vector<Reported>& checks) {
  for (const Reported& check : checks) {
    for (const char* other : kChecks) {
      if (check.check == other) continue;
      EXPECT_EQ(check.fix.find(std::string(other) + " check"), std::string::npos)
          << "the fix of " << check.check << " names the " << other << " check: " << check.fix;
    }
    for (const char* placeholder : kPlaceholders) {
      EXPECT_EQ((check.fix + check.command).find(placeholder), std::string::npos)
          << "the fix of " << check.check << " names the placeholder " << placeholder << ": "
          << check.fix << "\n"
          << check.command;
    }
    if (check.command.find(" /ve ") != std::string::npos) {
      EXPECT_NE(check.command.find("\\\"%1\\\"\" /f"), std::string::npos)
          << "a registration without \"%1\" quoted: " << check.command;
    }
  }
}

void ExpectMentions(const std::vector<Reported>& checks, const std::vector<Mention>& mentions,
                    const std::string& output) {
  for (const Mention& mention : mentions) {
    EXPECT_NE(TextOf(checks, mention.check).find(mention.text), std::string::npos)
        << mention.check << " does not say: " << mention.text << "\n"
        << output;
  }
}

// Runs the commands at a command prompt as a user pastes them there, one line each
// (systemtest::RunAtCommandPrompt). The commands are UTF-8; the prompt reads the ANSI code
// page, as the text form prints them.
void RunAtPrompt(const std::vector<std::string>& commands, const std::string& scratch) {
  std::string typed;
  for (const std::string& command : commands) {
    if (!typed.empty()) typed += "\r\n";
    typed += systemtest::Narrow(systemtest::Widen(command, CP_UTF8));
  }
  std::string output;
  EXPECT_EQ(systemtest::RunAtCommandPrompt(typed, scratch, &output), 0) << output;
}

// The stand-ins running now: none that the doctor started may be left.
std::set<DWORD> Standins() {
  const std::vector<DWORD> ids = systemtest::StandinProcesses();
  return {ids.begin(), ids.end()};
}

void CheckRow(const Row& row, bool textForm) {
  SCOPED_TRACE(row.name);
  Scene scene;
  row.setUp(scene);
  const std::set<std::string> vxBefore = VxFilesIn(scene.TempDirectory());
  const std::set<DWORD> standinsBefore = Standins();

  const Outcome json = RunDoctor(scene, true);
  EXPECT_EQ(json.exitCode, row.exitCode) << json.output;
  const std::vector<Reported> report = ParseJson(json.output);

  Statuses expected;
  for (std::size_t i = 0; i < kCheckCount; ++i) {
    if (row.statuses[i] != nullptr) expected.emplace_back(kChecks[i], row.statuses[i]);
  }
  EXPECT_EQ(StatusesOf(report), expected) << json.output;
  ExpectMentions(report, row.mentions, json.output);
  for (const Mention& absent : row.absent) {
    EXPECT_EQ(TextOf(report, absent.check).find(absent.text), std::string::npos)
        << absent.check << " says: " << absent.text << "\n"
        << json.output;
  }
  CheckFixesStandAlone(report);

  if (textForm) {
    const Outcome text = RunDoctor(scene, false);
    EXPECT_EQ(text.exitCode, json.exitCode);
    const std::vector<Reported> printed = ParseText(text.output);
    EXPECT_EQ(StatusesOf(printed), expected) << text.output;
    // The text form prints the same fixes and commands: the commands run below are the
    // ones both forms print.
    ASSERT_EQ(printed.size(), report.size()) << text.output;
    for (std::size_t i = 0; i < printed.size(); ++i) {
      EXPECT_EQ(printed[i].fix, report[i].fix) << printed[i].check;
      EXPECT_EQ(printed[i].command, report[i].command) << printed[i].check;
    }
  }
  EXPECT_EQ(VxFilesIn(scene.TempDirectory()), vxBefore) << "a VX file was left";
  EXPECT_TRUE(systemtest::WaitFor([&] { return Standins() == standinsBefore; }))
      << "the doctor left a stand-in running";

  // Each command once, as printed, in one prompt; then each check that gave one is ok.
  std::vector<std::string> commands;
  std::set<std::string> mended;
  for (const Reported& check : report) {
    if (check.command.empty()) continue;
    mended.insert(check.check);
    if (std::find(commands.begin(), commands.end(), check.command) == commands.end()) {
      commands.push_back(check.command);
    }
  }
  if (commands.empty()) {
    EXPECT_TRUE(row.afterFixes.empty()) << "no command to run";
    return;
  }
  RunAtPrompt(commands, scene.Scratch());
  // The user's environment reaches the programs started after a new sign-in.
  const bool environmentSet = std::any_of(
      commands.begin(), commands.end(),
      [](const std::string& c) { return c.find("\"HKCU\\Environment\"") != std::string::npos; });
  if (environmentSet) scene.SignInAgain();
  const Outcome again = RunDoctor(scene, true);
  const std::vector<Reported> mendedReport = ParseJson(again.output);
  for (const Reported& check : mendedReport) {
    if (mended.count(check.check) != 0) {
      EXPECT_EQ(check.status, "ok") << check.check << " after the commands\n" << again.output;
    }
  }
  ExpectMentions(mendedReport, row.afterFixes, again.output);
}

TEST(Doctor, TellsEachSetUpApartAndItsFixesWorkAsPrinted) {
  for (const Row& row : kRows) {
    if (row.applies == nullptr || row.applies()) CheckRow(row, true);
  }
}

// A translation that runs out of time: the start probe names the program's ending as the
// cause, or the fix says what to look at next.
TEST(Doctor, NamesAProgramThatEndsAtItsStartAsWhyATranslationRanOutOfTime) {
  CheckRow(kRanOutOfTime[0], false);
}

TEST(Doctor, SaysWhatToLookAtWhenTheApplicationNeverAnswers) { CheckRow(kRanOutOfTime[1], false); }

// On 64-bit Windows the registration check of the 32-bit doctor says whether the 32-bit
// view, which the 32-bit DLL reads, sees what the 64-bit view holds; on 32-bit Windows there
// is one view only, and the 64-bit DLL reads the 64-bit view itself.
TEST(Doctor, ComparesTheRegistryViewsOn64BitWindows) {
  Scene scene;
  RegisterStandin(scene);
  BOOL wow64 = FALSE;
  ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
  const std::string registration = TextOf(ParseJson(RunDoctor(scene, true).output), "registration");
  EXPECT_EQ(registration.find("the 32-bit view that the DLL reads sees the same as the 64-bit "
                              "view") != std::string::npos,
            wow64 != FALSE)
      << registration;
  EXPECT_EQ(registration.find("view") != std::string::npos, wow64 != FALSE) << registration;
}

TEST(Doctor, RefusesWrongArguments) {
  Scene scene;
  const std::vector<std::string> cases[] = {
      {"doctor", "--bogus"},
      {"doctor", "--translate"},
      {"doctor", "--json", "--json"},
      {"doctor", "--translate", scene.Scratch() + "missing.vxn"},
      {"doctor", "--translate", scene.Document(), "--translate", scene.Document()},
  };
  for (const std::vector<std::string>& arguments : cases) {
    std::string commandLine = "\"" + scene.Host() + "\"";
    for (const std::string& argument : arguments) commandLine += " \"" + argument + "\"";
    const Outcome run = RunProgram(commandLine);
    EXPECT_EQ(run.exitCode, kExitUsage) << arguments.back();
    EXPECT_EQ(run.output, "") << arguments.back();
  }
}

}  // namespace

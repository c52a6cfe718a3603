// vexhost doctor under Wine: one row per set-up a user may have, the status each check must
// get for it, read from the JSON form with a real JSON parser (which also refuses text that
// is not UTF-8) and from the text form, and the real DLL run in the same set-up: a
// translation from the folder of the user's document, whose outcome must be what the
// doctor says (ok exactly where the DLL works). Every fix says what to do without a
// placeholder and without sending the user to another check; every command a fix gives is
// run as printed at a command prompt (Wine's cmd.exe reading it as typed), and applied by
// vexhost doctor --fix in a fresh copy of the set-up; then the checks that gave one must be
// ok, for the other package's doctor too where it can run, and a translation must work.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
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
constexpr std::size_t kCheckCount = 9;
const char* const kChecks[kCheckCount] = {"dll",          "registration", "program",
                                          "running-copy", "start",        "temp-directory",
                                          "font-base",    "cross-check",  "translation"};

constexpr DWORD kExitOk = 0;
constexpr DWORD kExitFailed = 1;
constexpr DWORD kExitUsage = 2;
constexpr DWORD kExitNoDll = 3;
constexpr DWORD kRunTimeoutMs = 60000;

// What the text form says first when a fix has a command, and how it sets a command apart.
constexpr char kCommandsNote[] =
    "doctor: the fixes' commands, after \"> \", are for a Windows command prompt (cmd.exe): "
    "paste each as it stands; in a batch file (.cmd), write each % of them twice.";
constexpr char kFixLead[] = "      fix: ";
constexpr char kCommandLead[] = "      > ";
constexpr char kNotChecked[] = "not checked";

// Texts that stand for a value the user has to find out: a fix that names one where the
// doctor knows the value, or that sends the user to another check, fails its row.
const char* const kPlaceholders[] = {"PATH",    "real path",   "e.g.",
                                     "such as", "for example", "(see "};

// The other package's folder (the 32-bit build's, beside the x64 build), where the build
// has one: its vexhost, with its own DLL, checks the same set-up.
std::string PeerBin() {
#ifdef VX_TEST_PEER_BIN
  return VX_TEST_PEER_BIN;
#else
  return std::string();
#endif
}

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
  Scene() : tempDirectory_(systemtest::TempDirectory()) {
    CreateDirectoryA(Record().c_str(), nullptr);
    CreateDirectoryA(Signs().c_str(), nullptr);
    environment_.push_back(std::make_unique<ScopedEnvironment>(
        "VEXILON_STANDIN_RECORD", Record().substr(0, Record().size() - 1)));
  }

  // Where the stand-in records its starts, and the folder of the user's documents.
  std::string Record() const { return Scratch() + "record\\"; }
  std::string Signs() const { return Scratch() + "Signs\\"; }
  // Whether a stand-in started since the scene began.
  bool StandinStarted() const {
    std::string record;
    return systemtest::ReadWholeFile(Record() + "start.txt", &record);
  }

  const std::string& Scratch() const { return scratch_.Path(); }
  const std::string& TempDirectory() const { return tempDirectory_; }

  void Register(const std::string& commandLine,
                Registration::Stored stored = Registration::Stored::Text,
                Registration::Where where = Registration::Where::ClassesRoot) {
    registration_.emplace(commandLine, stored, where);
  }
  void Unregister() { registration_.emplace(); }
  // A command line that the ANSI code page may not spell.
  void Register(const std::wstring& commandLine) { registration_.emplace(commandLine); }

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

  // A copy of the stand-in at to (a wide path), in folders made for it and removed with it.
  void PlaceStandin(const std::wstring& to) {
    placed_.push_back(
        std::make_unique<systemtest::MadeFolder>(to.substr(0, to.find_last_of(L'\\'))));
    EXPECT_TRUE(CopyFileW(systemtest::Widen(StandinPath()).c_str(), to.c_str(), FALSE));
  }

  // vexhost runs with folder as its current folder (the DLL's own translation in the
  // test runs from the folder of the user's documents all the same).
  void RunIn(const std::string& folder) { current_.emplace(folder); }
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
  // A running copy whose window's thread stops answering once it shows.
  void StartHungStandin(WORD show) {
    SetEnvironment("VEXILON_STANDIN_WINDOW", "hung");
    StartStandin(show);
    const HWND window = running_->Window();
    EXPECT_TRUE(systemtest::WaitFor([&] { return !systemtest::WindowAnswers(window, 20); }));
    hung_ = true;
  }
  ~Scene() {
    if (hung_ && running_) running_->End();  // a hung window cannot be closed
  }

  // A sign document in the folder of the user's documents.
  std::string Document() const {
    const std::string path = Signs() + "front.vxn";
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
  std::optional<systemtest::ScopedCurrentDirectory> current_;
  bool hung_ = false;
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
  // The status of each check of kChecks: "ok", "warn", "FAIL", "not checked", or null when
  // the check is not made.
  std::array<const char*, kCheckCount> statuses;
  std::vector<Mention> mentions;
  // What the checks say once the fixes' commands have run (and each check that gave one is
  // ok).
  std::vector<Mention> afterFixes = {};
  // Texts that must not stand in a check's texts.
  std::vector<Mention> absent = {};
  // Where the set-up can be had: null for every kind of Windows.
  bool (*applies)() = nullptr;
  // How the DLL's translation is had instead of running it here: "" runs it; else why not.
  const char* translatedElsewhere = "";
};

void RegisterStandin(Scene& scene) { scene.Register(StandinPath() + " %1"); }

void RegisterQuoted(Scene& scene) { scene.Register("\"" + StandinPath() + "\" \"%1\""); }

// The stand-in registered through a variable that vexhost's environment sets.
void RegisterWithVariable(Scene& scene, Registration::Stored stored) {
  const std::string bin = BinDirectory();
  scene.SetEnvironment("VEXILON_DOCTOR_HOME", bin.substr(0, bin.size() - 1));
  scene.Register("%VEXILON_DOCTOR_HOME%\\vexilon-standin.exe %1", stored);
}

// "C:\Vexilon Łódź\Vexilon.exe": a program folder that cp1252 cannot spell ("C:\Vexilon
// Lodz" is its best-fit spelling).
const std::wstring kPolishProgram = L"C:\\Vexilon \u0141\u00F3d\u017A\\Vexilon.exe";

// Where an installer puts the program: the 64-bit programs' folder on 64-bit Windows.
constexpr char kInstalledProgram[] = "C:\\Program Files\\Vexilon\\Vexilon.exe";

bool Is64BitWindows() {
  BOOL wow64 = FALSE;
  return sizeof(void*) == 8 || (IsWow64Process(GetCurrentProcess(), &wow64) && wow64);
}

// A copy of the stand-in, its bytes changed at the first place after `after` that holds
// `from` (same length as `to`), at path.
void PlaceChangedStandin(Scene& scene, const std::string& path, const std::string& after,
                         const std::string& from, const std::string& to) {
  std::string bytes;
  ASSERT_TRUE(systemtest::ReadWholeFile(StandinPath(), &bytes));
  const std::size_t start = bytes.find(after);
  const std::size_t at = bytes.find(from, start == std::string::npos ? 0 : start);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, to.size(), to);
  CreateDirectoryA(path.substr(0, path.find_last_of('\\')).c_str(), nullptr);
  ASSERT_TRUE(systemtest::WriteWholeFile(path, bytes)) << path;
  scene.Register(path + " \"%1\"");
}

std::string Utf16(const char* text) {
  std::string wide;
  for (const char* c = text; *c != '\0'; ++c) wide += std::string(1, *c) + '\0';
  return wide;
}

// The stand-in's PE header naming the processor of the other kind.
std::string OtherMachineHeader() {
  return sizeof(void*) == 8 ? std::string("PE\0\0\x4C\x01", 6) : std::string("PE\0\0\x64\x86", 6);
}

const Row kRows[] = {
    {"installed and working",
     RegisterStandin,
     kExitOk,
     {"ok", "ok", "ok", "ok", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"program", "above 3.09, so the DLL asks it to translate"},
      {"running-copy", "RunVexilon would start"},
      {"start", "Run vexhost doctor --start to start '"},
      {"temp-directory", "a \"VX\" transmission file was made, written and deleted there"},
      {"cross-check", "the DLL answers as the rules vexhost was built with: GetVexilonPath '"},
      {"cross-check", "vexilon-standin.exe', GetBaseVexilonFontNumberForMicroStation "},
      {"cross-check", ", vxAtoF('3.10') 3.1"}}},
    {"installed and working, --start",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.after = {"--start"};
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", "ok", "ok", "ok", "ok", nullptr},
     {{"start", "stays up when started (its window of the class \"VexilonMain\" after "}}},
    {"not registered, and nothing installed",
     [](Scene& scene) { scene.Unregister(); },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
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
     {"ok", "FAIL", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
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
     {"ok", "FAIL", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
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
     {"ok", "FAIL", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"registration", "quotation marks"},
      {"registration", "vexilon-standin.exe \\\"%1\\\"\" /f"},
      {"program", "Cannot access Vexilon at \""}},
     {{"registration", "vexilon-standin.exe \"%1\"' ("}}},
    {"a REG_EXPAND_SZ registration",
     [](Scene& scene) { RegisterWithVariable(scene, Registration::Stored::ExpandableText); },
     kExitOk,
     {"ok", "ok", "ok", "ok", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"registration", "REG_EXPAND_SZ '%VEXILON_DOCTOR_HOME%\\vexilon-standin.exe %1'"},
      {"registration", "which the DLL expands"},
      {"program", sizeof(void*) == 8 ? "vexilon-standin.exe': a 64-bit Windows program"
                                     : "vexilon-standin.exe': a 32-bit Windows program"}}},
    // The prompt that runs the fix has the variable set too: stored unexpanded all the same.
    {"a REG_SZ registration with a variable",
     [](Scene& scene) { RegisterWithVariable(scene, Registration::Stored::Text); },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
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
     {"ok", "ok", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"program", "nothing at 'C:\\Program Files (x86)\\Vexilon\\Vexilon.exe'"},
      {"program", "%ProgramW6432%\\Vexilon\\Vexilon.exe \"%1\"' as REG_EXPAND_SZ"},
      {"program",
       "/t REG_EXPAND_SZ /d %\"ProgramW6432\"%\"\\Vexilon\\Vexilon.exe \\\"%1\\\"\" /f"}},
     {{"registration", "REG_EXPAND_SZ '%ProgramW6432%\\Vexilon\\Vexilon.exe \"%1\"'"},
      {"program", "'C:\\Program Files\\Vexilon\\Vexilon.exe': a "}},
     {},
     [] { return sizeof(void*) == 4 && Is64BitWindows(); }},
    // Both doctors give the one fix that both kinds of host read alike.
    {"%ProgramFiles% in a REG_SZ on 64-bit Windows",
     [](Scene& scene) {
       scene.Place(StandinPath(), kInstalledProgram);
       scene.Register("%ProgramFiles%\\Vexilon\\Vexilon.exe \"%1\"");
     },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"registration", "keeps %ProgramFiles% unexpanded"},
      {"registration",
       "/t REG_EXPAND_SZ /d %\"ProgramW6432\"%\"\\Vexilon\\Vexilon.exe \\\"%1\\\"\" /f"}},
     {{"registration", "REG_EXPAND_SZ '%ProgramW6432%\\Vexilon\\Vexilon.exe \"%1\"'"}},
     {{"registration", "%\"ProgramFiles\"%"}},
     Is64BitWindows},
    {"a folder at the program path",
     [](Scene& scene) {
       CreateDirectoryA((scene.Scratch() + "Vexilon.exe").c_str(), nullptr);
       scene.Register(scene.Scratch() + "Vexilon.exe %1");
     },
     kExitFailed,
     {"ok", "ok", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"program", "is a folder"},
      {"program", "Cannot find Vexilon at"},
      {"program", "Register the path of the program file itself, not of the folder '"}}},
    {"nothing at the program path",
     [](Scene& scene) { scene.Register(scene.Scratch() + "missing\\Vexilon.exe \"%1\""); },
     kExitFailed,
     {"ok", "ok", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"program", "nothing at"},
      {"program", "Cannot access Vexilon at"},
      {"program", "\\missing' does not exist."}}},
    // A path that Windows' ANSI functions cannot take: its short form can.
    {"a program path longer than a path",
     [](Scene& scene) {
       std::wstring folder = L"\\\\?\\" + systemtest::Widen(scene.Scratch());
       for (int i = 0; i < 6; ++i) {
         folder += std::wstring(40, static_cast<wchar_t>(L'a' + i)) + L"\\";
         CreateDirectoryW(folder.c_str(), nullptr);
       }
       const std::wstring program = folder + L"Vexilon.exe";
       EXPECT_TRUE(CopyFileW(systemtest::Widen(StandinPath()).c_str(), program.c_str(), FALSE));
       scene.Register(systemtest::Narrow(program.substr(4)) + " \"%1\"");
     },
     kExitFailed,
     {"ok", "ok", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"program", "characters long, more than the 259 of a path that Windows takes"},
      {"program", "the program file's short path, "}},
     {{"program", "above 3.09, so the DLL asks it to translate"}}},
    // The DLL takes the short path of a folder the code page cannot spell; without one, it
    // takes nothing, not even the best-fit spelling, where a file stands.
    {"a program folder outside the code page",
     [](Scene& scene) {
       scene.PlaceStandin(kPolishProgram);
       scene.Register(kPolishProgram + L" \"%1\"");
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"registration",
       u8", the short path of 'C:\\Vexilon \u0141\u00F3d\u017A\\Vexilon.exe', which the ANSI code "
       "page cannot spell"}}},
    {"a program folder outside the code page, without a short path",
     [](Scene& scene) {
       scene.PlaceStandin(systemtest::Widen(systemtest::Narrow(kPolishProgram)));
       scene.Register(kPolishProgram + L" \"%1\"");
     },
     kExitFailed,
     {"ok", "ok", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"program",
       u8"spells neither the program path 'C:\\Vexilon \u0141\u00F3d\u017A\\Vexilon.exe' nor a "
       "short path of it"},
      {"program", u8"Cannot access Vexilon at C:\\Vexilon L\u00F3dz\\Vexilon.exe."}}},
    // Nothing installed, so no program file to register: the fix says what the path must be
    // (tests/system/test_hostile.cpp runs the command the doctor gives once one is installed).
    {"a program path without a folder",
     [](Scene& scene) { scene.Register("Vexilon.exe %1"); },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"registration",
       "the registered program path has no folder from a drive or a share "
       "('Vexilon.exe')"},
      {"registration", "Register in place of 'Vexilon.exe' the full path of the program file"},
      {"program", "Cannot access Vexilon at Vexilon.exe."},
      {"running-copy", "RunVexilon would start nothing, since 'Vexilon.exe' is no full path"}}},
    // A number where the command line belongs: the DLL reads its bytes as text.
    {"a REG_DWORD registration",
     [](Scene& scene) {
       scene.Place(StandinPath(), kInstalledProgram);
       scene.Register(std::string("\x01\0\0\0", 4), Registration::Stored::Number);
     },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"registration", "a REG_DWORD value, which the DLL reads as the text of a command line"},
      {"registration", "The command line is stored as REG_DWORD, not as text."}},
     {{"registration", "REG_SZ 'C:\\Program Files\\Vexilon\\Vexilon.exe \"%1\"'"}},
     {{"registration", "a name without a folder"}, {"registration", "no folder from a drive"}}},
    {"a registration that expands to more than 511 characters",
     [](Scene& scene) {
       scene.SetEnvironment("VEXILON_DOCTOR_PAD", std::string(500, 'p'));
       // Before "%1": the expansion takes "%1\" %" for a name and goes on after it.
       scene.Register(StandinPath() + " %VEXILON_DOCTOR_PAD% \"%1\"",
                      Registration::Stored::ExpandableText);
     },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"registration", "characters, more than the 511 the DLL takes"},
      {"registration", "The DLL takes a command line of at most 511 characters"}},
     {{"registration", "vexilon-standin.exe \"%1\"' ("}}},
    // Pasted into a batch file, the fix's "%1" became the file's own (empty) first argument.
    {"a registration without \"%1\"",
     [](Scene& scene) { scene.Register(StandinPath() + " \"\""); },
     kExitOk,
     {"ok", "warn", "ok", "ok", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"registration", "the command line passes no \"%1\""},
      {"registration", "vexilon-standin.exe \\\"%1\\\"\" /f"}},
     {{"registration", "vexilon-standin.exe \"%1\"' ("}}},
    {"no version resource",
     [](Scene& scene) { scene.Register(StandinPath("noversion") + " \"%1\""); },
     kExitFailed,
     {"ok", "ok", "FAIL", "ok", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"program", "no version resource"},
      {"program", "Cannot find Vexilon at"},
      {"program", "the DLL reads no version from '"}}},
    {"version 3.09",
     [](Scene& scene) { scene.Register(StandinPath("3.09") + " \"%1\""); },
     kExitFailed,
     {"ok", "ok", "FAIL", "ok", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"program", "FileVersion '3.09'"},
      {"program", "The installed version of Vexilon Version 3.09 does not have the ability"},
      {"program", "the DLL reads the version 3.09 from '"}}},
    // The form resource files often give: the DLL reads the number up to the comma.
    {"FileVersion written with a comma",
     [](Scene& scene) {
       PlaceChangedStandin(scene, scene.Scratch() + "comma\\Vexilon.exe", Utf16("FileVersion"),
                           Utf16("3.10"), Utf16("3,10"));
     },
     kExitFailed,
     {"ok", "ok", "FAIL", "ok", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"program", "FileVersion '3,10' (string table 040904e4), which the DLL reads as 3.00"},
      {"program", "Vexilon Version 3.00 does not have the ability"},
      {"program", "the DLL reads '3,10' as 3.00"}},
     {},
     {{"program", "does not ask 3,10"}}},
    {"a 64-bit program on 32-bit Windows",
     [](Scene& scene) {
       PlaceChangedStandin(scene, scene.Scratch() + "x64\\Vexilon.exe", "",
                           std::string("PE\0\0\x4C\x01", 6), std::string("PE\0\0\x64\x86", 6));
     },
     kExitFailed,
     {"ok", "ok", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"program", "a 64-bit Windows program"},
      {"program", "which this 32-bit Windows cannot start"},
      {"program", "Unable to translate .VXN file at this time."}},
     {},
     {},
     [] { return sizeof(void*) == 4 && !Is64BitWindows(); }},
    // A 16-bit program: its header alone (no resources, which Windows cannot read from it).
    {"a 16-bit program",
     [](Scene& scene) {
       std::string image(128, '\0');
       image[0] = 'M';
       image[1] = 'Z';
       image[0x3C] = 0x40;
       image[0x40] = 'N';
       image[0x41] = 'E';
       systemtest::WriteWholeFile(scene.Scratch() + "Vexilon.exe", image);
       scene.Register(scene.Scratch() + "Vexilon.exe \"%1\"");
     },
     kExitFailed,
     {"ok", "ok", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"program", "a 16-bit Windows program, no version resource"}},
     {},
     {{"program", "graphics driver"}, {"running-copy", "graphics driver"}}},
    // Starting it is the only way to know; the run-out translation is the test of its own
    // below.
    {"a program that ends at its start",
     [](Scene& scene) { scene.Register(BinDirectory() + "vexilon-ends-at-start.exe \"%1\""); },
     kExitOk,
     {"ok", "ok", "ok", "ok", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"start", "not started: whether '"}},
     {},
     {},
     nullptr,
     "Doctor.NamesAProgramThatEndsAtItsStartAsWhyATranslationRanOutOfTime"},
    {"a program that ends at its start, --start",
     [](Scene& scene) {
       scene.Register(BinDirectory() + "vexilon-ends-at-start.exe \"%1\"");
       scene.after = {"--start"};
     },
     kExitFailed,
     {"ok", "ok", "ok", "ok", "FAIL", "ok", "ok", "ok", nullptr},
     {{"start", "vexilon-ends-at-start.exe' ends "},
      {"start", "after its start, with exit code 1"},
      {"start", "Start '"}},
     {},
     {},
     nullptr,
     "Doctor.NamesAProgramThatEndsAtItsStartAsWhyATranslationRanOutOfTime"},
    {"a running copy, minimised",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.StartStandin(SW_SHOWMINNOACTIVE);
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"running-copy", "minimised: RunVexilon would bring it to the front and restore it"}}},
    {"a running copy, hidden",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.StartStandin(SW_HIDE);
     },
     kExitOk,
     {"ok", "ok", "ok", "warn", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"running-copy", "hidden: RunVexilon would bring it to the front, where nobody sees it"},
      {"running-copy", "taskkill /PID "}}},
    // RunVexilon leaves such a copy as it is: the user sees nothing (the launcher's tests).
    {"a running copy that does not answer, minimised",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.StartHungStandin(SW_SHOWMINNOACTIVE);
     },
     kExitFailed,
     {"ok", "ok", "ok", "FAIL", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"running-copy", "whose thread does not answer: RunVexilon leaves that copy as it is"},
      {"running-copy", " /F"}},
     {{"running-copy", "no window of the class \"VexilonMain\": RunVexilon would start"}},
     {{"running-copy", "would bring it to the front"}},
     nullptr,
     "Launcher.ReturnsAtOnceAndLeavesAHungCopyAsItIs"},
    {"a running copy that does not answer, shown",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.StartHungStandin(SW_SHOWNORMAL);
     },
     kExitFailed,
     {"ok", "ok", "ok", "FAIL", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"running-copy", "whose thread does not answer"}},
     {},
     {},
     nullptr,
     "Launcher.ReturnsAtOnceAndLeavesAHungCopyAsItIs"},
    {"the temporary directory missing",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.SetTempDirectory(scene.Scratch() + "gone\\deeper\\");
     },
     kExitFailed,
     {"ok", "ok", "ok", "ok", kNotChecked, "FAIL", "ok", "ok", nullptr},
     {{"temp-directory", "does not exist"}, {"temp-directory", "\\gone\\deeper\""}},
     {{"temp-directory", "gone\\deeper\\'"}}},
    // GetTempPath puts a relative folder in the current one: each host finds its own.
    {"a relative temporary directory",
     [](Scene& scene) {
       RegisterStandin(scene);
       // There in vexhost's current folder, not in the user's.
       CreateDirectoryA((scene.Scratch() + "Temp").c_str(), nullptr);
       scene.RunIn(scene.Scratch());
       scene.SetTempDirectory("Temp");
     },
     kExitFailed,
     {"ok", "ok", "ok", "ok", kNotChecked, "FAIL", "ok", "ok", nullptr},
     {{"temp-directory", "TMP is 'Temp', a relative folder"},
      {"temp-directory", "reg add \"HKCU\\Environment\" /v TMP /d \""}},
     {},
     {{"temp-directory", "mkdir"}}},
    {"a temporary directory in quotation marks",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.SetTempDirectory("\"" + scene.Scratch() + "Temp\"");
       CreateDirectoryA((scene.Scratch() + "Temp").c_str(), nullptr);
     },
     kExitFailed,
     {"ok", "ok", "ok", "ok", kNotChecked, "FAIL", "ok", "ok", nullptr},
     {{"temp-directory", "in quotation marks, which GetTempPath keeps"},
      {"temp-directory", "Temp\" /f & reg add \"HKCU\\Environment\" /v TEMP /d \""}},
     {},
     {{"temp-directory", "mkdir"}}},
    {"a temporary directory that is a file",
     [](Scene& scene) {
       RegisterStandin(scene);
       systemtest::WriteWholeFile(scene.Scratch() + "TempFile", "x");
       scene.SetTempDirectory(scene.Scratch() + "TempFile");
     },
     kExitFailed,
     {"ok", "ok", "ok", "ok", kNotChecked, "FAIL", "ok", "ok", nullptr},
     {{"temp-directory", "TempFile' is a file, not a folder"},
      {"temp-directory", "reg add \"HKCU\\Environment\" /v TMP /d \""}},
     {},
     {{"temp-directory", "mkdir"}}},
    {"a temporary directory on a share that does not answer",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.SetTempDirectory("\\\\vexilon-nowhere\\share\\Temp\\");
     },
     kExitFailed,
     {"ok", "ok", "ok", "ok", kNotChecked, "FAIL", "ok", "ok", nullptr},
     {{"temp-directory", "the share '\\\\vexilon-nowhere\\share' cannot be reached"},
      {"temp-directory", "reg add \"HKCU\\Environment\" /v TMP /d \""}},
     {},
     {{"temp-directory", "mkdir"}}},
    {"a temporary directory of 246 characters",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.UseTempDirectory(systemtest::FolderOfLength(246));
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"temp-directory",
       "(246 characters, at most 246 for temporary files); a \"VX\" transmission "
       "file was made, written and deleted there"}}},
    {"a temporary directory of 247 characters",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.UseTempDirectory(systemtest::FolderOfLength(247));
     },
     kExitFailed,
     {"ok", "ok", "ok", "ok", kNotChecked, "FAIL", "ok", "ok", nullptr},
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
     {"ok", "ok", "ok", "ok", kNotChecked, "FAIL", "ok", "ok", nullptr},
     {{"temp-directory", "(265 characters, at most 246 for temporary files)"},
      {"temp-directory", "The temporary directory cannot be found."},
      {"temp-directory", " & reg add \"HKCU\\Environment\" /v TEMP /d \""}}},
    {"a temporary directory outside the code page",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.UseTempDirectory(systemtest::kPolishTemp);
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"temp-directory",
       u8"cannot spell the directory, 'C:\\users\\\u0141ukasz \u017B\u00F3\u0142\u0107\\Temp\\'"},
      {"temp-directory", "so the DLL takes its short form"},
      {"temp-directory", "transmission file was made, written and deleted there"}}},
    {"vexilon.ini holding 12pt",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.WriteSettings("[MicroStation Translation]\r\nFont Base=12pt\r\n");
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", kNotChecked, "ok", "warn", "ok", nullptr},
     {{"font-base", "'12pt'; the DLL returns 12"}, {"font-base", "\"Font Base=12\""}}},
    // Never a fix that writes what the DLL misread.
    {"vexilon.ini holding 0x20",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.WriteSettings("[MicroStation Translation]\r\nFont Base=0x20\r\n");
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", kNotChecked, "ok", "warn", "ok", nullptr},
     {{"font-base", "'0x20' is hexadecimal"}, {"font-base", "\"Font Base=32\""}},
     {},
     {{"font-base", "Font Base=0\""}}},
    {"vexilon.ini holding abc",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.WriteSettings("[MicroStation Translation]\r\nFont Base=abc\r\n");
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", kNotChecked, "ok", "warn", "ok", nullptr},
     {{"font-base", "the DLL reads no number from it"}, {"font-base", "the default, 160"}},
     {},
     {{"font-base", "Font Base=0\""}}},
    {"vexilon.ini holding a number beyond 32 bits",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.WriteSettings("[MicroStation Translation]\r\nFont Base=99999999999\r\n");
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", kNotChecked, "ok", "warn", "ok", nullptr},
     {{"font-base", "'99999999999'; the DLL returns 1215752191"},
      {"font-base", "does not fit in a 32-bit number"}},
     {},
     {{"font-base", "Font Base=1215752191"}}},
    {"--translate with the stand-in",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.after = {"--translate", scene.Document()};
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", "ok", "ok", "ok", "ok", "ok"},
     {{"translation", "front.isf' (it exists), ErrorMessage '', HasError 0"},
      {"translation", "vexilon-standin.exe' stays up when started"}}},
    {"--translate with a quoted registration",
     [](Scene& scene) {
       RegisterQuoted(scene);
       scene.after = {"--translate", scene.Document()};
     },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", "FAIL"},
     {{"translation", "ErrorMessage 'Cannot access Vexilon at \""},
      {"translation", "vexilon-standin.exe \\\"%1\\\"\" /f"}},
     {},
     {{"translation", "HasError 0"}}},
    {"--translate without a registration",
     [](Scene& scene) {
       scene.Unregister();
       scene.after = {"--translate", scene.Document()};
     },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", kNotChecked, "ok", "ok", "ok", "FAIL"},
     {{"translation", "ErrorMessage 'You need Vexilon on this computer"},
      {"translation", "Install Vexilon, whose installer registers it"}}},
    {"cp1252 letters in the temporary directory and the program path",
     [](Scene& scene) {
       const std::string temp = scene.Scratch() + "M\xFCller Temp\\";
       CreateDirectoryA(temp.c_str(), nullptr);
       scene.Register(scene.CopyStandin("Gr\xF6\xDF"
                                        "e") +
                      " \"%1\"");
       scene.SetTempDirectory(temp);
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", kNotChecked, "ok", "ok", "ok", nullptr},
     {{"registration", u8"Gr\u00f6\u00dfe\\vexilon-standin.exe"},
      {"program", u8"Gr\u00f6\u00dfe\\vexilon-standin.exe"},
      {"temp-directory", u8"M\u00fcller Temp\\'"}}},
    // Without the DLL, every check the logic can make is made all the same.
    {"--dll naming no file",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.before = {"--dll", scene.Scratch() + "Nope\\VexilonDll.dll"};
     },
     kExitNoDll,
     {"FAIL", "ok", "ok", "ok", kNotChecked, "ok", "ok", kNotChecked, nullptr},
     {{"dll", "cannot load"},
      {"dll", "there is no file at '"},
      {"dll", "\\Nope' does not exist"},
      {"dll", "VexilonDll.dll', beside vexhost.exe, is one."},
      {"registration", "GetVexilonPath gives '"},
      {"program", "above 3.09, so the DLL asks it to translate"}},
     {},
     {{"registration", "not known"}}},
    {"--dll naming a folder",
     [](Scene& scene) {
       RegisterStandin(scene);
       CreateDirectoryA((scene.Scratch() + "VexilonDll.dll").c_str(), nullptr);
       scene.before = {"--dll", scene.Scratch() + "VexilonDll.dll"};
     },
     kExitNoDll,
     {"FAIL", "ok", "ok", "ok", kNotChecked, "ok", "ok", kNotChecked, nullptr},
     {{"dll", "VexilonDll.dll' is a folder, not a DLL file"}},
     {},
     {{"dll", "refuses"}}},
    {"vexhost without the DLL beside it",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.Place(BinDirectory() + "vexhost.exe", scene.Scratch() + "alone\\vexhost.exe");
       scene.RunHostAt(scene.Scratch() + "alone\\vexhost.exe");
     },
     kExitNoDll,
     {"FAIL", "ok", "ok", "ok", kNotChecked, "ok", "ok", kNotChecked, nullptr},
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
     {"FAIL", "ok", "ok", "ok", kNotChecked, "ok", "ok", kNotChecked, nullptr},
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
       const std::string own = sizeof(void*) == 8 ? std::string("PE\0\0\x64\x86", 6)
                                                  : std::string("PE\0\0\x4C\x01", 6);
       const std::size_t pe = dll.find(own);
       ASSERT_NE(pe, std::string::npos);
       dll.replace(pe, 6, OtherMachineHeader().substr(0, 6));
       const std::string path = scene.Scratch() + "other\\VexilonDll.dll";
       CreateDirectoryA((scene.Scratch() + "other").c_str(), nullptr);
       EXPECT_TRUE(systemtest::WriteWholeFile(path, dll));
       scene.before = {"--dll", path};
     },
     kExitNoDll,
     {"FAIL", "ok", "ok", "ok", kNotChecked, "ok", "ok", kNotChecked, nullptr},
     {{"dll", "(error 193, "},
      {"dll", sizeof(void*) == 8 ? "is a 32-bit DLL, and vexhost, like the host, is a 64-bit"
                                 : "is a 64-bit DLL, and vexhost, like the host, is a 32-bit"},
      {"dll", "VexilonDll.dll', beside vexhost.exe, is one."}},
     {},
     {{"dll", "%1"}}},
    // The other checks report what vexhost's own rules find; only the cross-check says
    // that the loaded DLL answers otherwise, with both answers. Its translation is its own.
    {"a DLL that answers otherwise",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.WriteSettings("[MicroStation Translation]\r\nFont Base=12\r\n");
       scene.before = {"--dll", BinDirectory() + "vexilon-divergent.dll"};
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", kNotChecked, "ok", "ok", "warn", nullptr},
     {{"font-base", "'12'; the DLL returns 12"},
      {"cross-check",
       "the DLL answers otherwise than the rules vexhost was built with: "
       "GetVexilonPath gives 'C:\\Elsewhere\\Vexilon.exe' in the DLL, '"},
      {"cross-check", "vexilon-standin.exe' by vexhost's rules"},
      {"cross-check",
       "GetBaseVexilonFontNumberForMicroStation gives 7 in the DLL, 12 by vexhost's rules"},
      {"cross-check", "vxAtoF('3.10') gives 2.5 in the DLL, 3.1 by vexhost's rules"},
      {"cross-check", "Use the VexilonDll.dll and the vexhost.exe of one package"}},
     {},
     {},
     nullptr,
     "not this package's DLL: the cross-check says so"},
    {"a DLL without the exports",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.before = {"--dll", BinDirectory() + "vexilon-partial.dll"};
     },
     kExitFailed,
     {"FAIL", "ok", "ok", "ok", kNotChecked, "ok", "ok", kNotChecked, nullptr},
     {{"dll",
       "exports missing: RunVexilon, GetVexilonPath, GetVexilonTranslation, vxAtoF, "
       "GetVexilonClipboardDataToSignFile, GetBaseVexilonFontNumberForMicroStation, "
       "vxGetColorDef"}}},
};

// The two translations that run out of time take the DLL's whole wait (about 30 s) each:
// they run in tests of their own, in the JSON form only.
const Row kRanOutOfTime[] = {
    {"--translate, the program ending at its start",
     [](Scene& scene) {
       scene.Register(BinDirectory() + "vexilon-ends-at-start.exe \"%1\"");
       scene.after = {"--translate", scene.Document()};
     },
     kExitFailed,
     {"ok", "ok", "ok", "ok", "FAIL", "ok", "ok", "ok", "FAIL"},
     {{"translation", "ErrorMessage 'Translation process ran out of time.'"},
      {"translation", "The translation ran out of time because '"},
      {"translation", "vexilon-ends-at-start.exe' ends "},
      {"translation", "with exit code 1: it never read the transmission file."}}},
    // "yes" is not "Yes": the wait runs out, though the answer has a FileOut and no message.
    {"--translate, the application answering \"yes\"",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.SetEnvironment("VEXILON_STANDIN_ANSWER", "lower-yes");
       scene.after = {"--translate", scene.Document()};
     },
     kExitFailed,
     {"ok", "ok", "ok", "ok", "ok", "ok", "ok", "ok", "FAIL"},
     {{"translation", "HasError 0"},
      {"translation", "never read \"Yes\" (as written: \"yes\" is not \"Yes\")"},
      {"translation", "Vexilon did not answer: the DLL waited "},
      {"translation", "vexilon-standin.exe' stays up when started"},
      {"translation", "tasklist /FI \"IMAGENAME eq vexilon-standin.exe\""}}},
};

std::vector<std::string> DoctorArguments(const Scene& scene, bool json,
                                         const std::vector<std::string>& extra) {
  std::vector<std::string> arguments = scene.before;
  arguments.push_back("doctor");
  if (json) arguments.push_back("--json");
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.insert(arguments.end(), scene.after.begin(), scene.after.end());
  return arguments;
}

Outcome RunHost(const std::string& host, const std::vector<std::string>& arguments) {
  std::string commandLine = "\"" + host + "\"";
  for (const std::string& argument : arguments) commandLine += " \"" + argument + "\"";
  return RunProgram(commandLine);
}

Outcome RunDoctor(const Scene& scene, bool json, const std::vector<std::string>& extra = {}) {
  return RunHost(scene.Host(), DoctorArguments(scene, json, extra));
}

// The DLL itself in the set-up, as a host uses it: a translation of a document, run from the
// folder of the user's documents. Whether it gave a translated file.
bool DllWorks(const Scene& scene) {
  const std::string document = scene.Document();
  const systemtest::ScopedCurrentDirectory there(scene.Signs());
  std::vector<std::string> arguments = scene.before;
  arguments.insert(arguments.end(), {"translate", document});
  const Outcome run = RunHost(scene.Host(), arguments);
  return run.exitCode == kExitOk && run.output.find("HasError: 0") != std::string::npos;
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

bool AnyFail(const std::vector<Reported>& checks) {
  return std::any_of(checks.begin(), checks.end(),
                     [](const Reported& check) { return check.status == "FAIL"; });
}

// One array of the JSON form: objects with the string members check, status, found and fix
// and the member command (a string or null), and nothing else; fix is empty exactly when
// the status is ok, and an ok check has no command.
std::vector<Reported> ReadChecks(const nlohmann::json& document) {
  std::vector<Reported> checks;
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
    EXPECT_TRUE(reported.status == "ok" || reported.status == "warn" || reported.status == "FAIL" ||
                reported.status == kNotChecked)
        << reported.status;
    EXPECT_NE(reported.found, "");
    EXPECT_EQ(reported.fix.empty(), reported.status == "ok") << check.dump();
    EXPECT_TRUE(reported.status != "ok" || reported.command.empty()) << check.dump();
    for (const std::string& text : {reported.found, reported.fix}) {
      EXPECT_EQ(text.find("{?"), std::string::npos) << "a field without a value: " << text;
    }
    checks.push_back(reported);
  }
  return checks;
}

nlohmann::json ParseDocument(const std::string& output) {
  try {
    return nlohmann::json::parse(output);
  } catch (const nlohmann::json::exception& error) {
    ADD_FAILURE() << "not JSON (" << error.what() << "):\n" << output;
    return nlohmann::json::array();
  }
}

std::vector<Reported> ParseJson(const std::string& output) {
  return ReadChecks(ParseDocument(output));
}

// The text form: a banner line saying what the run changed, the note on commands when a fix
// has one, then "STATUS CHECK FOUND" lines, each one that is not ok followed by a "fix:" line
// and, where it has a command, a "> COMMAND" line; then one summary line. Texts as printed
// (ANSI), as UTF-8.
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
  EXPECT_FALSE(lines.empty() || lines[0].rfind("doctor: this run ", 0) != 0) << output;
  const bool noted = lines.size() > 1 && lines[1] == kCommandsNote;
  for (std::size_t i = noted ? 2 : 1; i + 1 < lines.size(); ++i) {
    const bool notChecked = lines[i].rfind(kNotChecked, 0) == 0;
    char status[8] = {};
    char name[32] = {};
    const std::string rest = notChecked ? lines[i].substr(sizeof kNotChecked - 1) : lines[i];
    if (std::sscanf(rest.c_str(), notChecked ? "%31s" : "%7s %31s", notChecked ? name : status,
                    name) < 1) {
      ADD_FAILURE() << "line " << i << ": " << lines[i];
      continue;
    }
    Reported check{name, notChecked ? kNotChecked : status};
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

bool SetsUserEnvironment(const std::vector<std::string>& commands) {
  return std::any_of(commands.begin(), commands.end(), [](const std::string& c) {
    return c.find("\"HKCU\\Environment\"") != std::string::npos;
  });
}

// Once the fixes ran: each check in mended is ok in this doctor's report (after, or a new
// run), and not FAIL in the other package's doctor where that can run; and the DLL works
// exactly where the doctor says so.
void ExpectMended(Scene& scene, const std::set<std::string>& mended,
                  const std::vector<Reported>& after, const std::string& output,
                  bool environmentSet) {
  if (environmentSet) scene.SignInAgain();
  for (const Reported& check : after) {
    if (mended.count(check.check) != 0) {
      EXPECT_EQ(check.status, "ok") << check.check << " after the fixes\n" << output;
    }
  }
  const std::string peer = PeerBin();
  if (!peer.empty() && scene.before.empty()) {
    const Outcome other = RunHost(peer + "vexhost.exe", {"doctor", "--json"});
    for (const Reported& check : ParseJson(other.output)) {
      if (mended.count(check.check) != 0) {
        EXPECT_NE(check.status, "FAIL") << "the other package's " << check.check << "\n"
                                        << other.output;
      }
    }
  }
  EXPECT_EQ(DllWorks(scene), !AnyFail(after)) << "after the fixes\n" << output;
}

void CheckRow(const Row& row, bool textForm) {
  SCOPED_TRACE(row.name);
  Scene scene;
  row.setUp(scene);
  const std::set<std::string> vxBefore = VxFilesIn(scene.TempDirectory());
  const std::set<DWORD> standinsBefore = Standins();
  DeleteFileA((scene.Record() + "start.txt").c_str());  // a copy the set-up started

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
    // (The text form's ANSI spells what the code page lacks in its best-fit letters.)
    const auto asPrinted = [](const std::string& utf8) {
      return Utf8(systemtest::Narrow(systemtest::Widen(utf8, CP_UTF8)));
    };
    for (std::size_t i = 0; i < printed.size(); ++i) {
      EXPECT_EQ(printed[i].fix, asPrinted(report[i].fix)) << printed[i].check;
      EXPECT_EQ(printed[i].command, asPrinted(report[i].command)) << printed[i].check;
    }
  }
  EXPECT_EQ(VxFilesIn(scene.TempDirectory()), vxBefore) << "a VX file was left";
  EXPECT_TRUE(systemtest::WaitFor([&] { return Standins() == standinsBefore; }))
      << "the doctor left a stand-in running";
  if (scene.after.empty()) {
    EXPECT_FALSE(scene.StandinStarted()) << "a plain run started one";
  }
  // The DLL in the same set-up: it works exactly where the doctor says ok. With --translate
  // the doctor's own translation is the DLL's.
  const bool translates =
      std::find(scene.after.begin(), scene.after.end(), "--translate") != scene.after.end();
  if (row.translatedElsewhere[0] == '\0' && !translates) {
    EXPECT_EQ(DllWorks(scene), json.exitCode == kExitOk) << "the DLL's translation\n"
                                                         << json.output;
  }

  // Each command once, as printed, in one prompt; then each check that gave one is ok.
  std::vector<std::string> commands;
  std::set<std::string> mended;
  for (const Reported& check : report) {
    if (check.command.empty()) continue;
    if (check.command.rfind("taskkill", 0) != 0) mended.insert(check.check);
    if (std::find(commands.begin(), commands.end(), check.command) == commands.end()) {
      commands.push_back(check.command);
    }
  }
  if (commands.empty()) {
    EXPECT_TRUE(row.afterFixes.empty()) << "no command to run";
    return;
  }
  RunAtPrompt(commands, scene.Scratch());
  if (SetsUserEnvironment(commands)) scene.SignInAgain();
  const Outcome again = RunDoctor(scene, true);
  const std::vector<Reported> mendedReport = ParseJson(again.output);
  ExpectMentions(mendedReport, row.afterFixes, again.output);
  ExpectMended(scene, mended, mendedReport, again.output, false);

  // The same fixes applied by the doctor itself, in a fresh set-up of the row.
  if (mended.empty()) return;
  Scene fresh;
  row.setUp(fresh);
  const Outcome fixed = RunDoctor(fresh, true, {"--fix"});
  const nlohmann::json document = ParseDocument(fixed.output);
  EXPECT_TRUE(document.is_object() && document.contains("fixes")) << fixed.output;
  if (!document.is_object() || !document.contains("after")) return;
  const std::vector<Reported> after = ReadChecks(document["after"]);
  ExpectMended(fresh, mended, after, fixed.output, SetsUserEnvironment(commands));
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

// "yes" is not "Yes": the wait runs out, though the answer has a FileOut and no message.
TEST(Doctor, SaysWhatToLookAtWhenTheApplicationNeverAnswers) { CheckRow(kRanOutOfTime[1], false); }

// A read-only and a full temporary directory (small file systems mounted for this test, see
// with_unwritable_folders.sh): the DLL answers at once that no transmission file can be made
// there, and the doctor FAILs it so, with a fix that works.
std::string g_unwritable;
TEST(UnwritableTempDirectory, TheDoctorFailsItAsTheDllDoes) {
  int tried = 0;
  for (const char* variable : {"VEXILON_TEST_READONLY_TEMP", "VEXILON_TEST_FULL_TEMP"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr) continue;
    ++tried;
    g_unwritable = value;
    const Row row = {variable,
                     [](Scene& scene) {
                       RegisterStandin(scene);
                       scene.SetTempDirectory(g_unwritable + "\\");
                     },
                     kExitFailed,
                     {"ok", "ok", "ok", "ok", kNotChecked, "FAIL", "ok", "ok", nullptr},
                     {{"temp-directory", "No transmission file can be made in "},
                      {"temp-directory", "reg add \"HKCU\\Environment\" /v TMP /d \""}}};
    CheckRow(row, false);
  }
  if (tried == 0) {
    const char* why = std::getenv("VEXILON_TEST_UNMOUNTED_WHY");
    GTEST_SKIP() << (why != nullptr ? why : "no folder mounted");
  }
}

// --fix --dry-run says what it would change, and changes nothing.
TEST(Doctor, DryRunChangesNothing) {
  Scene scene;
  RegisterQuoted(scene);
  const Outcome run = RunDoctor(scene, true, {"--fix", "--dry-run"});
  const nlohmann::json document = ParseDocument(run.output);
  ASSERT_TRUE(document.is_object() && document.contains("fixes")) << run.output;
  EXPECT_FALSE(document.contains("after"));
  EXPECT_NE(document["fixes"].dump().find("would run: reg add"), std::string::npos) << run.output;
  EXPECT_EQ(TextOf(ParseJson(RunDoctor(scene, true).output), "registration").find("ok"),
            TextOf(ReadChecks(document["before"]), "registration").find("ok"));
  EXPECT_EQ(StatusesOf(ParseJson(RunDoctor(scene, true).output)),
            StatusesOf(ReadChecks(document["before"])));
}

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
      {"doctor", "--dry-run"},
      {"doctor", "--fix", "--fix"},
      {"doctor", "--translate", scene.Scratch() + "missing.vxn"},
      {"doctor", "--translate", scene.Document(), "--translate", scene.Document()},
  };
  for (const std::vector<std::string>& arguments : cases) {
    const Outcome run = RunHost(scene.Host(), arguments);
    EXPECT_EQ(run.exitCode, kExitUsage) << arguments.back();
    EXPECT_EQ(run.output, "") << arguments.back();
  }
}

}  // namespace

// vexhost doctor under Wine: one row per set-up a user may have, and the status each check
// must get for it, read from the JSON form with a real JSON parser (which also refuses
// text that is not UTF-8) and from the text form.
#include <gtest/gtest.h>
#include <windows.h>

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

struct Outcome {
  DWORD exitCode = 0;
  std::string output;  // standard output
};

// Runs bin\vexhost.exe with the arguments (each quoted) and waits for it to end.
Outcome RunProgram(const std::string& commandLine) {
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
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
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

Outcome RunVexhost(const std::vector<std::string>& arguments) {
  std::string commandLine = "\"" + BinDirectory() + "vexhost.exe\"";
  for (const std::string& argument : arguments) commandLine += " \"" + argument + "\"";
  return RunProgram(commandLine);
}

std::set<std::string> VxFilesIn(const std::string& directory) {
  const std::vector<std::string> names = systemtest::VxFilesIn(directory);
  return {names.begin(), names.end()};
}

// One set-up of the machine, undone when it ends: the registration, the environment that
// vexhost inherits (TEMP, TMP), files in a scratch directory, vexilon.ini and a running
// copy of the application.
class Scene {
 public:
  Scene() : tempDirectory_(systemtest::TempDirectory()) {}

  const std::string& Scratch() const { return scratch_.Path(); }
  const std::string& TempDirectory() const { return tempDirectory_; }

  void Register(const std::string& commandLine,
                Registration::Stored stored = Registration::Stored::Text) {
    registration_.emplace(commandLine, stored);
  }
  void Unregister() { registration_.emplace(); }

  // A folder of the scratch directory with a copy of the stand-in in it; its path.
  std::string CopyStandin(const std::string& folder) {
    CreateDirectoryA((Scratch() + folder).c_str(), nullptr);
    const std::string path = Scratch() + folder + "\\vexilon-standin.exe";
    EXPECT_TRUE(CopyFileA(StandinPath().c_str(), path.c_str(), FALSE)) << path;
    return path;
  }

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
    tempDirectory_ = systemtest::Narrow(shortForm) + "\\";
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
  std::optional<Registration> registration_;
  std::vector<std::unique_ptr<ScopedEnvironment>> environment_;
  std::unique_ptr<systemtest::ScopedTempDirectory> temp_;
  std::unique_ptr<systemtest::RunningStandin> running_;
};

// A text that must stand in the found or fix text of a check (UTF-8).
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
};

void RegisterStandin(Scene& scene) { scene.Register(StandinPath() + " %1"); }

void RegisterQuoted(Scene& scene) { scene.Register("\"" + StandinPath() + "\" \"%1\""); }

// The stand-in registered through a variable that vexhost's environment sets.
void RegisterWithVariable(Scene& scene, Registration::Stored stored) {
  const std::string bin = BinDirectory();
  scene.SetEnvironment("VEXILON_DOCTOR_HOME", bin.substr(0, bin.size() - 1));
  scene.Register("%VEXILON_DOCTOR_HOME%\\vexilon-standin.exe %1", stored);
}

const Row kRows[] = {
    {"installed and working",
     RegisterStandin,
     kExitOk,
     {"ok", "ok", "ok", "ok", "ok", "ok", "ok", nullptr},
     {{"program", "above 3.09, so the DLL asks it to translate"},
      {"running-copy", "RunVexilon would start"},
      {"cross-check", "the DLL answers as the rules vexhost was built with: GetVexilonPath '"},
      {"cross-check", "vexilon-standin.exe', GetBaseVexilonFontNumberForMicroStation "},
      {"cross-check", ", vxAtoF('3.10') 3.1"}}},
    {"not registered",
     [](Scene& scene) { scene.Unregister(); },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", "ok", "ok", "ok", nullptr},
     {{"registration", "You need Vexilon on this computer"},
      {"registration", "reg add \"HKLM\\Software\\Classes\\Vexilon Sign\\shell\\open\\command\""},
      {"running-copy", "Unable to run Vexilon on this computer."}}},
    {"a quoted registration",
     RegisterQuoted,
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", "ok", "ok", "ok", nullptr},
     {{"registration", "quotation marks"},
      {"registration", "vexilon-standin.exe \\\"%1\\\"\" /f"},
      {"program", "Cannot access Vexilon at \""}}},
    {"a REG_EXPAND_SZ registration",
     [](Scene& scene) { RegisterWithVariable(scene, Registration::Stored::ExpandableText); },
     kExitOk,
     {"ok", "ok", "ok", "ok", "ok", "ok", "ok", nullptr},
     {{"registration", "REG_EXPAND_SZ '%VEXILON_DOCTOR_HOME%\\vexilon-standin.exe %1'"},
      {"registration", "which the DLL expands"},
      {"program", sizeof(void*) == 8 ? "vexilon-standin.exe': a 64-bit Windows program"
                                     : "vexilon-standin.exe': a 32-bit Windows program"}}},
    {"a REG_SZ registration with a variable",
     [](Scene& scene) { RegisterWithVariable(scene, Registration::Stored::Text); },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", "ok", "ok", "ok", nullptr},
     {{"registration", "keeps %VEXILON_DOCTOR_HOME% unexpanded"},
      {"registration", "Store the command line as REG_EXPAND_SZ, which the DLL expands"},
      {"program", "nothing at '%VEXILON_DOCTOR_HOME%\\vexilon-standin.exe'"}}},
    {"a folder at the program path",
     [](Scene& scene) {
       CreateDirectoryA((scene.Scratch() + "Vexilon.exe").c_str(), nullptr);
       scene.Register(scene.Scratch() + "Vexilon.exe %1");
     },
     kExitFailed,
     {"ok", "ok", "FAIL", "warn", "ok", "ok", "ok", nullptr},
     {{"program", "is a folder"}, {"program", "Cannot find Vexilon at"}}},
    {"nothing at the program path",
     [](Scene& scene) { scene.Register(scene.Scratch() + "missing\\Vexilon.exe %1"); },
     kExitFailed,
     {"ok", "ok", "FAIL", "warn", "ok", "ok", "ok", nullptr},
     {{"program", "nothing at"}, {"program", "Cannot access Vexilon at"}}},
    {"no version resource",
     [](Scene& scene) { scene.Register(StandinPath("noversion") + " %1"); },
     kExitFailed,
     {"ok", "ok", "FAIL", "ok", "ok", "ok", "ok", nullptr},
     {{"program", "no version resource"}, {"program", "Cannot find Vexilon at"}}},
    {"version 3.09",
     [](Scene& scene) { scene.Register(StandinPath("3.09") + " %1"); },
     kExitFailed,
     {"ok", "ok", "FAIL", "ok", "ok", "ok", "ok", nullptr},
     {{"program", "FileVersion '3.09'"},
      {"program", "The installed version of Vexilon Version 3.09 does not have the ability"}}},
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
      {"running-copy", "taskkill /PID "}}},
    {"the temporary directory missing",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.SetTempDirectory(scene.Scratch() + "gone\\");
     },
     kExitFailed,
     {"ok", "ok", "ok", "ok", "FAIL", "ok", "ok", nullptr},
     {{"temp-directory", "does not exist"}}},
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
      {"temp-directory", "at most 246 characters"}}},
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
     {{"font-base", "'12pt'; the DLL returns 12"}, {"font-base", "Font Base=12"}}},
    {"--translate with the stand-in",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.after = {"--translate", scene.Document()};
     },
     kExitOk,
     {"ok", "ok", "ok", "ok", "ok", "ok", "ok", "ok"},
     {{"translation", "front.isf' (it exists), ErrorMessage '', HasError 0"}}},
    {"--translate without a registration",
     [](Scene& scene) {
       scene.Unregister();
       scene.after = {"--translate", scene.Document()};
     },
     kExitFailed,
     {"ok", "FAIL", "FAIL", "warn", "ok", "ok", "ok", "FAIL"},
     {{"translation", "ErrorMessage 'You need Vexilon on this computer"}}},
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
    {"the DLL cannot be loaded",
     [](Scene& scene) {
       RegisterStandin(scene);
       scene.before = {"--dll", scene.Scratch() + "VexilonDll.dll"};
     },
     kExitNoDll,
     {"FAIL", "ok", nullptr, "ok", "ok", "ok", nullptr, nullptr},
     {{"dll", "cannot load"}, {"registration", "not known: the DLL is not loaded"}}},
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

std::vector<std::string> DoctorArguments(const Scene& scene, bool json) {
  std::vector<std::string> arguments = scene.before;
  arguments.push_back("doctor");
  if (json) arguments.push_back("--json");
  arguments.insert(arguments.end(), scene.after.begin(), scene.after.end());
  return arguments;
}

// The JSON form: an array of objects with the string members check, status, found and fix
// and nothing else; fix is empty exactly when the status is ok. Returns (check, status)
// pairs; found and fix joined by a line end, by check.
struct Report {
  std::vector<std::pair<std::string, std::string>> statuses;
  std::vector<std::pair<std::string, std::string>> texts;
  // The found and fix texts of the check, "" when it was not made.
  std::string Text(const std::string& check) const {
    for (const auto& [name, text] : texts) {
      if (name == check) return text;
    }
    return "";
  }
};

Report ParseJson(const std::string& output) {
  Report report;
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(output);
  } catch (const nlohmann::json::exception& error) {
    ADD_FAILURE() << "not JSON (" << error.what() << "):\n" << output;
    return report;
  }
  EXPECT_TRUE(document.is_array());
  for (const nlohmann::json& check : document) {
    EXPECT_TRUE(check.is_object() && check.size() == 4) << check.dump();
    for (const char* member : {"check", "status", "found", "fix"}) {
      EXPECT_TRUE(check.contains(member) && check[member].is_string()) << member;
    }
    if (!check.contains("check") || !check.contains("fix")) continue;
    const std::string status = check.value("status", "");
    EXPECT_TRUE(status == "ok" || status == "warn" || status == "FAIL") << status;
    EXPECT_NE(check.value("found", ""), "");
    EXPECT_EQ(check.value("fix", "").empty(), status == "ok") << check.dump();
    report.statuses.emplace_back(check.value("check", ""), status);
    report.texts.emplace_back(check.value("check", ""),
                              check.value("found", "") + "\n" + check.value("fix", ""));
  }
  return report;
}

// The text form: "STATUS CHECK FOUND" lines, each warn and FAIL followed by a "fix:" line,
// then one summary line.
std::vector<std::pair<std::string, std::string>> ParseText(const std::string& output) {
  std::vector<std::pair<std::string, std::string>> statuses;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < output.size();) {
    const std::size_t end = output.find('\n', at);
    std::string line = output.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end == std::string::npos ? output.size() : end + 1;
  }
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    char status[8] = {};
    char check[32] = {};
    if (std::sscanf(lines[i].c_str(), "%7s %31s", status, check) != 2) {
      ADD_FAILURE() << "line " << i << ": " << lines[i];
      continue;
    }
    statuses.emplace_back(check, status);
    if (std::string(status) != "ok") {
      ++i;
      EXPECT_EQ(lines[i].rfind("      fix: ", 0), 0u) << lines[i];
    }
  }
  EXPECT_FALSE(lines.empty() || lines.back().rfind("doctor: ", 0) != 0) << output;
  return statuses;
}

TEST(Doctor, TellsEachSetUpApart) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    Scene scene;
    row.setUp(scene);
    const std::set<std::string> vxBefore = VxFilesIn(scene.TempDirectory());

    const Outcome json = RunVexhost(DoctorArguments(scene, true));
    EXPECT_EQ(json.exitCode, row.exitCode) << json.output;
    const Report report = ParseJson(json.output);

    std::vector<std::pair<std::string, std::string>> expected;
    for (std::size_t i = 0; i < kCheckCount; ++i) {
      if (row.statuses[i] != nullptr) expected.emplace_back(kChecks[i], row.statuses[i]);
    }
    EXPECT_EQ(report.statuses, expected) << json.output;
    for (const Mention& mention : row.mentions) {
      EXPECT_NE(report.Text(mention.check).find(mention.text), std::string::npos)
          << mention.check << " does not say: " << mention.text << "\n"
          << json.output;
    }

    const Outcome text = RunVexhost(DoctorArguments(scene, false));
    EXPECT_EQ(text.exitCode, json.exitCode);
    EXPECT_EQ(ParseText(text.output), expected) << text.output;
    EXPECT_EQ(VxFilesIn(scene.TempDirectory()), vxBefore) << "a VX file was left";
  }
}

// The command that the fix of a registration gives, run as it stands, makes the
// registration one that the DLL can use.
TEST(Doctor, TheFixOfARegistrationMendsIt) {
  const struct {
    const char* name;
    void (*setUp)(Scene& scene);
  } cases[] = {
      {"a quoted registration", RegisterQuoted},
      {"a REG_SZ registration with a variable",
       [](Scene& scene) { RegisterWithVariable(scene, Registration::Stored::Text); }},
  };
  std::vector<std::pair<std::string, std::string>> allOk;
  for (std::size_t i = 0; i + 1 < kCheckCount; ++i) allOk.emplace_back(kChecks[i], "ok");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    c.setUp(scene);
    const std::string registration =
        ParseJson(RunVexhost({"doctor", "--json"}).output).Text("registration");
    const std::string fix = registration.substr(registration.find('\n') + 1);
    const std::size_t command = fix.find("reg add ");
    ASSERT_NE(command, std::string::npos) << fix;
    EXPECT_EQ(RunProgram(fix.substr(command)).exitCode, 0u) << fix;

    const Outcome mended = RunVexhost({"doctor", "--json"});
    EXPECT_EQ(mended.exitCode, kExitOk) << mended.output;
    EXPECT_EQ(ParseJson(mended.output).statuses, allOk) << mended.output;
  }
}

// On 64-bit Windows the registration check of the 32-bit doctor says whether the 32-bit
// view, which the 32-bit DLL reads, sees what the 64-bit view holds; on 32-bit Windows there
// is one view only, and the 64-bit DLL reads the 64-bit view itself.
TEST(Doctor, ComparesTheRegistryViewsOn64BitWindows) {
  Scene scene;
  RegisterStandin(scene);
  BOOL wow64 = FALSE;
  ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
  const Report report = ParseJson(RunVexhost({"doctor", "--json"}).output);
  const std::string registration = report.Text("registration");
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
    const Outcome run = RunVexhost(arguments);
    EXPECT_EQ(run.exitCode, kExitUsage) << arguments.back();
    EXPECT_EQ(run.output, "") << arguments.back();
  }
}

}  // namespace

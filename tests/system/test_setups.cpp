// The DLL in the set-ups users have, one row each: temporary directories with blanks, with
// cp1252 letters, outside the ANSI code page, of 246 and of 247 characters; a sign document
// with blanks and cp1252 letters; the program under Program Files, registered unquoted or
// as REG_EXPAND_SZ; the host and the DLL where an installer puts them, under Program Files
// (x86) for a 32-bit host and Program Files for a 64-bit one; the program in a folder the
// code page cannot spell, with and without a short path. For each row the
// prefix is set up so, and vexhost, the stand-in host, loads the DLL by name from its own
// folder and asks for the program path, a translation and a clipboard capture, and starts
// the program where the row registers one of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "support.h"

namespace {

using systemtest::MadeFolder;
using systemtest::Narrow;
using systemtest::RecordValue;
using systemtest::Registration;
using systemtest::WaitFor;
using systemtest::Widen;

// How the DLL names the row's temporary directory.
enum class Naming {
  Prefix,     // the prefix's own temporary directory
  Full,       // its full ANSI spelling, as GetTempPathA gives it
  ShortForm,  // its short (8.3) form: the code page cannot spell it
  Refused,    // not at all: too long for a temporary file's name
};

struct Installation {
  const char* name;
  std::wstring temp = L"";  // TMP and TEMP, without the trailing backslash; "": the prefix's
  Naming naming = Naming::Prefix;
  std::string document = "front.vxn";  // the sign document, under the workspace
  std::string program = "";            // the program's path as registered; "": the build's stand-in
  Registration::Stored stored = Registration::Stored::Text;
  std::string host = "";     // the folder of vexhost and the DLL; "": the build's
  std::wstring decoy = L"";  // a folder that is there and must stay empty
  // A program path that the code page cannot spell, registered as wide text in place of
  // program, and whether the stand-in is there: when not, a copy is at its best-fit ANSI
  // spelling (another folder), which must never be started.
  std::wstring unspellable = L"";
  bool placedThere = true;
};

constexpr char kFormatName[] = "Vexilon Set-up Test Data";
constexpr char kClipboardData[] = "sign data\r\n\x01\x02";

using systemtest::FolderOfLength;
using systemtest::kPolishTemp;

// "C:\Vexilon Łódź\Vexilon.exe": a program folder that cp1252 cannot spell ("C:\Vexilon Lódz"
// in its best fit).
const std::wstring kPolishProgram = L"C:\\Vexilon \u0141\u00F3d\u017A\\Vexilon.exe";

// The best-fit ANSI spelling of kPolishTemp, another folder.
const std::wstring kPolishBestFit = L"C:\\users\\Lukasz Z\u00F3lc\\Temp";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Expanded(const std::string& text) {
  char expanded[MAX_PATH * 2] = {};
  ExpandEnvironmentStringsA(text.c_str(), expanded, sizeof expanded - 1);
  return expanded;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

std::string ShortForm(const std::wstring& folder) {
  wchar_t shortForm[MAX_PATH] = {};
  GetShortPathNameW(folder.c_str(), shortForm, MAX_PATH);
  return Narrow(shortForm);
}

bool IsEmptyFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool empty = true;
  do {
    const std::wstring name = found.cFileName;
    empty = empty && (name == L"." || name == L"..");
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return empty;
}

// A copy of the file at from, at to, in folders made for it.
class PlacedCopy {
 public:
  PlacedCopy(const std::string& from, const std::string& to) : PlacedCopy(from, Widen(to)) {}
  PlacedCopy(const std::string& from, const std::wstring& to)
      : folder_(to.substr(0, to.find_last_of(L'\\'))) {
    EXPECT_TRUE(CopyFileW(Widen(from).c_str(), to.c_str(), FALSE)) << Narrow(to);
  }

 private:
  MadeFolder folder_;
};

// What vexhost printed, without carriage returns.
std::string Printed(const std::string& output) {
  std::string text;
  for (char c : output) {
    if (c != '\r') text += c;
  }
  return text;
}

void CheckInstallation(const Installation& row) {
  systemtest::Workspace workspace;
  const std::string document = workspace.Document(row.document);
  const std::string printed = workspace.Path() + "vexhost-output.txt";
  const bool unspellable = !row.unspellable.empty();
  // Placed first, so that its short path can be asked for.
  std::optional<PlacedCopy> placedUnspellable;
  if (unspellable) {
    if (row.placedThere) {
      placedUnspellable.emplace(systemtest::StandinPath(), row.unspellable);
    } else {
      placedUnspellable.emplace(systemtest::StandinPath(), Narrow(row.unspellable));
    }
  }
  // The program path the DLL takes: the one registered, its short path, or the best-fit
  // spelling of one without a short path, which names no program.
  const bool namesProgram = !unspellable || row.placedThere;
  std::string program = row.program.empty() ? systemtest::StandinPath() : Expanded(row.program);
  if (unspellable) program = namesProgram ? ShortForm(row.unspellable) : Narrow(row.unspellable);
  // How a started stand-in names itself (GetModuleFileNameA): started by the short path it
  // still gives its long name in the best-fit spelling. In that row nothing is at that
  // spelling, so only the registered program can say so.
  const std::string started = unspellable ? Narrow(row.unspellable) : program;
  const std::string hostFolder = row.host.empty() ? FolderOf(systemtest::BinDirectory()) : row.host;
  const std::string host = Quoted(hostFolder + "\\vexhost.exe");

  std::optional<PlacedCopy> placedProgram;
  if (!row.program.empty()) placedProgram.emplace(systemtest::StandinPath(), program);
  std::optional<PlacedCopy> placedHost, placedDll;
  if (!row.host.empty()) {
    placedHost.emplace(systemtest::BinDirectory() + "vexhost.exe", row.host + "\\vexhost.exe");
    placedDll.emplace(systemtest::BinDirectory() + "VexilonDll.dll", row.host + "\\VexilonDll.dll");
  }
  const Registration registration =
      unspellable ? Registration(row.unspellable + L" %1", row.stored)
                  : Registration((row.program.empty() ? program : row.program) + " %1", row.stored);
  std::optional<MadeFolder> decoy;
  if (!row.decoy.empty()) decoy.emplace(row.decoy);
  const std::string prefixTemp = systemtest::TempDirectory();
  std::optional<systemtest::ScopedTempDirectory> temp;
  if (!row.temp.empty()) temp.emplace(row.temp);
  // Every stand-in has ended before the copies go.
  const systemtest::StandinsClosedAtEnd closeStandins;

  std::string directory;  // the temporary directory as the DLL names it
  switch (row.naming) {
    case Naming::Prefix:
      directory = prefixTemp;
      break;
    case Naming::ShortForm:
      directory = ShortForm(row.temp) + "\\";
      ASSERT_NE(directory, Narrow(row.temp) + "\\") << "the short form is the long one";
      break;
    case Naming::Full:
    case Naming::Refused:
      directory = Narrow(row.temp) + "\\";
      break;
  }
  const std::vector<std::string> vxBefore = systemtest::VxFilesIn(directory);
  std::string output;

  EXPECT_EQ(systemtest::RunProgram(host + " path", printed, &output), 0) << output;
  EXPECT_EQ(Printed(output), program + "\n");

  const int translated = systemtest::RunProgram(
      host + " translate " + Quoted(document) + " --scale 48 --text-size 12.7", printed, &output);
  const std::string start = workspace.Record("start.txt");
  if (row.naming == Naming::Refused) {
    const std::string message =
        "Unable to translate .VXN file at this time.  No transmission file can be made in " +
        directory + ".";
    EXPECT_EQ(translated, 1);
    EXPECT_EQ(Printed(output),
              "Result: 0\nFileOut: \nErrorMessage: " + message.substr(0, 255) + "\nHasError: 1\n");
    EXPECT_EQ(start, "") << "the application was started";
  } else if (!namesProgram) {
    EXPECT_EQ(translated, 1);
    EXPECT_EQ(Printed(output), "Result: 1\nFileOut: \nErrorMessage: Cannot access Vexilon at " +
                                   program +
                                   ".  Please check for problems and try again.\nHasError: 1\n");
    EXPECT_EQ(start, "") << "the program at the best-fit spelling was started";
  } else {
    const std::string isf = document.substr(0, document.size() - 4) + ".isf";
    EXPECT_EQ(translated, 0);
    EXPECT_EQ(Printed(output), "Result: 1\nFileOut: " + isf + "\nErrorMessage: \nHasError: 0\n");
    EXPECT_EQ(RecordValue(start, "program"), started);
    EXPECT_EQ(RecordValue(start, "arguments").rfind("\"" + directory + "VX", 0), 0u)
        << RecordValue(start, "arguments");
  }

  const std::string data = workspace.Path() + "clipboard.bin";
  systemtest::WriteWholeFile(data, kClipboardData);
  const int captured = systemtest::RunProgram(
      host + " clipboard " + Quoted(kFormatName) + " " + Quoted(data), printed, &output);
  if (row.naming == Naming::Refused) {
    EXPECT_EQ(captured, 1);
    EXPECT_EQ(Printed(output), "no file written (result 0)\n");
  } else {
    const std::string name = Printed(output).substr(0, Printed(output).find('\n'));
    EXPECT_EQ(captured, 0) << output;
    EXPECT_EQ(name.rfind(directory + "VX", 0), 0u) << name;
    std::string bytes;
    EXPECT_TRUE(systemtest::ReadWholeFile(name, &bytes) && bytes == kClipboardData) << name;
    DeleteFileA(name.c_str());
  }

  if (!row.program.empty() || unspellable) {
    DeleteFileA((workspace.Path() + "start.txt").c_str());
    EXPECT_EQ(systemtest::RunProgram(host + " run", printed, &output), 0) << output;
    if (namesProgram) {
      EXPECT_TRUE(WaitFor([&] { return !workspace.Record("start.txt").empty(); }));
      EXPECT_EQ(RecordValue(workspace.Record("start.txt"), "program"), started);
    } else {
      EXPECT_TRUE(systemtest::StandinProcesses().empty()) << "a program was started";
    }
  }

  EXPECT_EQ(systemtest::VxFilesIn(directory), vxBefore) << "a temporary file was left";
  if (decoy) {
    EXPECT_TRUE(IsEmptyFolder(row.decoy)) << "a file was made in the best-fit folder";
  }
}

TEST(UsersSetUps, TheDllWorksAsUsersHaveItInstalled) {
  using Stored = Registration::Stored;
  const Installation rows[] = {
      {"temporary directory with blanks",
       L"C:\\Documents and Settings\\Tester\\Local Settings\\Temp", Naming::Full},
      {"temporary directory with cp1252 letters",
       L"C:\\Documents and Settings\\M\u00FCller\\Local Settings\\Temp", Naming::Full},
      {"temporary directory outside the code page: its short form", kPolishTemp, Naming::ShortForm},
      {"outside the code page, with a folder of the best-fit spelling there", kPolishTemp,
       Naming::ShortForm, "front.vxn", "", Stored::Text, "", kPolishBestFit},
      {"temporary directory of 246 characters", FolderOfLength(246), Naming::Full},
      {"temporary directory of 247 characters: refused", FolderOfLength(247), Naming::Refused},
      {"FileIn with blanks and cp1252 letters", L"", Naming::Prefix,
       "Signs M\xFCller\\front sign.vxn"},
      {"unquoted program path under Program Files", L"", Naming::Prefix, "front.vxn",
       "C:\\Program Files\\Vexilon\\Vexilon.exe"},
      {"REG_EXPAND_SZ registration", L"", Naming::Prefix, "front.vxn",
       "%ProgramFiles%\\Vexilon\\Vexilon.exe", Stored::ExpandableText},
      {"host and DLL in the Program Files folder of their kind", L"", Naming::Prefix, "front.vxn",
       "", Stored::Text,
       sizeof(void*) == 8 ? "C:\\Program Files\\Vexilon Host"
                          : "C:\\Program Files (x86)\\Vexilon Host"},
      {"program in a folder outside the code page: its short path", L"", Naming::Prefix,
       "front.vxn", "", Stored::Text, "", L"", kPolishProgram},
      {"program outside the code page, no short path: its best-fit spelling never started", L"",
       Naming::Prefix, "front.vxn", "", Stored::Text, "", L"", kPolishProgram, false},
  };
  for (const Installation& row : rows) {
    SCOPED_TRACE(row.name);
    CheckInstallation(row);
  }
}

}  // namespace

// Shared pieces of the system tests: the DLL loaded by name as the host loads it, the
// stand-in application's files, the registry and the temporary directory of the prefix.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace systemtest {

// The directory holding the tests, the DLL and the stand-ins, with a trailing backslash.
std::string BinDirectory();

// The folder of the stand-in application's programs, with a trailing backslash: the one
// that the environment variable VEXILON_TEST_STANDIN_DIR names (the other architecture's
// build, so that a 64-bit DLL works with a 32-bit application and the other way round),
// else the tests' own.
constexpr char kStandinDirectoryVariable[] = "VEXILON_TEST_STANDIN_DIR";
std::string StandinDirectory();

// The stand-in application's program file: "" for the default (FileVersion 3.10), or a
// variant suffix: "3.09", "3.091", "2.5", "1.0", "noversion".
std::string StandinPath(const std::string& variant = "");

// VexilonDll.dll loaded by name from the tests' directory, freed at the end.
class LoadedDll {
 public:
  LoadedDll();
  ~LoadedDll();
  LoadedDll(const LoadedDll&) = delete;
  LoadedDll& operator=(const LoadedDll&) = delete;
  HMODULE Get() const { return module_; }
  // An export by its plain name, with its declared pointer type; null when missing.
  template <class Pointer>
  Pointer Export(const char* name) const {
    return reinterpret_cast<Pointer>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

// The application's shell registration for the length of a test: sets the default value
// of HKCR\Vexilon Sign\shell\open\command (or of the user's classes,
// HKCU\Software\Classes\Vexilon Sign\...), and removes the whole "Vexilon Sign" key from
// HKEY_CLASSES_ROOT and from both its halves before and when the guard ends. A guard made
// with no text leaves the application unregistered.
class Registration {
 public:
  enum class Where {
    ClassesRoot,  // HKEY_CLASSES_ROOT, as installers write it
    UserClasses,  // the user's classes only, which Wine 8 does not show in HKEY_CLASSES_ROOT
  };
  enum class Stored {
    Text,            // REG_SZ
    ExpandableText,  // REG_EXPAND_SZ, as installers write "%ProgramFiles%\..."
    // REG_BINARY without the terminating zero, so that the registry hands the text back
    // unterminated (Wine terminates a REG_SZ value)
    UnterminatedBytes,
    // REG_DWORD: the text's first four bytes, as a number
    Number,
  };
  Registration();  // unregistered
  explicit Registration(const std::string& commandLine, Stored stored = Stored::Text,
                        Where where = Where::ClassesRoot);
  // A command line as wide text, which the ANSI code page may not spell (Text or
  // ExpandableText, terminated).
  explicit Registration(const std::wstring& commandLine, Stored stored = Stored::Text,
                        Where where = Where::ClassesRoot);
  ~Registration();
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
};

// Sets an environment variable of this process (inherited by what it starts) for the
// length of a test; the ANSI form takes texts in the ANSI code page.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const std::wstring& name, const std::wstring& value);
  ScopedEnvironment(const std::string& name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::wstring name_;
  std::wstring previous_;
  bool hadPrevious_;
};

// A text in the ANSI code page (or in codePage), widened; and a wide text in the ANSI code
// page (best-fit and default characters where it has none), or in codePage.
std::wstring Widen(const std::string& ansi, UINT codePage = CP_ACP);
std::string Narrow(const std::wstring& wide, UINT codePage = CP_ACP);

// Removes a folder with everything in it.
void RemoveTree(const std::wstring& path);

// Makes every missing folder of a path for the length of a test; when the guard ends, the
// folders it made are removed with everything in them.
class MadeFolder {
 public:
  explicit MadeFolder(const std::wstring& path);
  ~MadeFolder();
  MadeFolder(const MadeFolder&) = delete;
  MadeFolder& operator=(const MadeFolder&) = delete;

 private:
  std::wstring topmostMade_;  // empty when the whole path was there
};

// The temporary directory of this process (TMP and TEMP, which GetTempPath reads, and which
// the programs it starts inherit) set to folder, made when missing, for the length of a
// test. Under Wine a process's TEMP comes from HKCU\Environment of the prefix; setting it
// in the process is how a test gives the DLL another one.
class ScopedTempDirectory {
 public:
  explicit ScopedTempDirectory(const std::wstring& folder);

 private:
  MadeFolder folder_;
  ScopedEnvironment tmp_;
  ScopedEnvironment temp_;
};

// A folder whose text, with a trailing backslash, has length characters.
std::wstring FolderOfLength(std::size_t length);

// "C:\users\Łukasz Żółć\Temp": a temporary directory that cp1252 cannot spell.
inline const std::wstring kPolishTemp = L"C:\\users\\\u0141ukasz \u017B\u00F3\u0142\u0107\\Temp";

// The temporary directory, with a trailing backslash.
std::string TempDirectory();

// The names of the "VX*.tmp" files in directory (with its trailing backslash), and in the
// temporary directory.
std::vector<std::string> VxFilesIn(const std::string& directory);
std::vector<std::string> TempVxFiles();

// A fresh empty directory under the temporary directory, removed with all it holds when
// the guard ends.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  // The path, with a trailing backslash.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// vexilon.ini in the Windows directory for the length of a test: what was there before
// comes back, or the file is removed, when the guard ends.
class SettingsFile {
 public:
  SettingsFile();
  ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  bool Write(const std::string& text) const;
  void Remove() const;

 private:
  std::string path_;
  std::string previous_;
  bool hadFile_ = false;
};

// A scratch directory for sign documents that also receives the stand-in's records
// (VEXILON_STANDIN_RECORD points there for the length of a test).
class Workspace {
 public:
  Workspace();
  // Writes a small sign document at name (which may hold folders, made as needed) under
  // the workspace; returns its full path.
  std::string Document(const std::string& name) const;
  // A record file the stand-in wrote; "" when there is none.
  std::string Record(const char* name) const;
  const std::string& Path() const { return scratch_.Path(); }

 private:
  ScratchDirectory scratch_;
  ScopedEnvironment record_;
};

// The value of "key=" in one of the stand-in's records (lines "key=value" ending in CR LF),
// "<missing>" when there is no such line.
std::string RecordValue(const std::string& record, const std::string& key);

// A file's bytes; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* bytes);
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// Waits until condition() holds, polling every few milliseconds for at most timeoutMs;
// whether it came to hold. A check of a state that Wine reaches a moment after the call
// that causes it (another process's window brought forward or restored, a process
// ended) waits for it so, and then checks it.
constexpr DWORD kWaitPollMs = 5;
constexpr DWORD kWaitTimeoutMs = 10000;
template <class Condition>
bool WaitFor(Condition condition, DWORD timeoutMs = kWaitTimeoutMs) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(kWaitPollMs);
  }
  return true;
}

// Runs commandLine, its standard output going to the file outputFile, and waits for it to
// end (at most timeoutMs; then it is ended). Returns its exit code, or -1 when it could not
// be started or did not end in time; *output receives what it printed.
int RunProgram(const std::string& commandLine, const std::string& outputFile, std::string* output,
               DWORD timeoutMs = 60000);

// The ids of the stand-in processes running in the prefix, copies named "Vexilon.exe"
// included.
std::vector<DWORD> StandinProcesses();

// The stand-in's main window (class "VexilonMain") owned by the process, or null.
HWND MainWindowOf(DWORD processId);

// Closes a stand-in running in window mode and waits for it to end; a copy that does not
// close is ended, and the test fails.
void CloseStandin(HANDLE process, DWORD processId);

// Closes every stand-in still running when the guard ends: the copies the DLL started.
class StandinsClosedAtEnd {
 public:
  StandinsClosedAtEnd() = default;
  ~StandinsClosedAtEnd();
  StandinsClosedAtEnd(const StandinsClosedAtEnd&) = delete;
  StandinsClosedAtEnd& operator=(const StandinsClosedAtEnd&) = delete;
};

// The stand-in in window mode, started by the test with a show state and waited for until
// its window shows so and the stand-in waits for input (so that nothing it does on its
// start, such as taking the foreground, comes after the test's own steps); closed when the
// guard ends, whatever the test found. Window() is null when it did not come up so.
class RunningStandin {
 public:
  explicit RunningStandin(WORD show);
  ~RunningStandin();
  RunningStandin(const RunningStandin&) = delete;
  RunningStandin& operator=(const RunningStandin&) = delete;
  HWND Window() const { return window_; }
  DWORD ProcessId() const { return process_.dwProcessId; }
  // Ends the stand-in now and waits until it has ended: a copy whose window no longer
  // answers cannot be closed.
  void End() const;

 private:
  PROCESS_INFORMATION process_ = {};
  HWND window_ = nullptr;
};

// Whether the thread of window answers a message that asks nothing within timeoutMs.
bool WindowAnswers(HWND window, UINT timeoutMs);

// A dialog box as the user sees it.
struct Dialog {
  std::string caption;
  std::string text;
};

// Watches, from a thread of its own, for dialog boxes ("#32770") while it lives: reads the
// caption and the text of each one that shows and dismisses it with OK, so that a box the
// DLL shows on the test's thread can never hang the test.
class DialogWatcher {
 public:
  DialogWatcher();
  ~DialogWatcher() { Stop(); }
  DialogWatcher(const DialogWatcher&) = delete;
  DialogWatcher& operator=(const DialogWatcher&) = delete;

  // Stops watching; the dialogs seen are then stable.
  const std::vector<Dialog>& Stop();

 private:
  static DWORD WINAPI Watch(void* parameter);

  HANDLE stop_;
  HANDLE thread_;
  std::vector<Dialog> seen_;
};

// The current folder of this process (which the programs it starts inherit) set to folder
// for the length of a test.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& folder);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::string previous_;
};

// Runs command as a user types it at a command prompt: Wine's cmd.exe reads it from its
// standard input (CR LF, then "exit"), with the prompt's rules for % and quotation marks.
// Returns cmd's exit code, or -1 when it could not be run; *output receives what it
// printed. scratch is a folder for the input and output files.
int RunAtCommandPrompt(const std::string& command, const std::string& scratch, std::string* output);

}  // namespace systemtest

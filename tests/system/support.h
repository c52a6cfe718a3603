// Shared pieces of the system tests: the DLL loaded by name as the host loads it, the
// stand-in application's files, the registry and the temporary directory of the prefix.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace systemtest {

// The directory holding the tests, the DLL and the stand-ins, with a trailing backslash.
std::string BinDirectory();

// The stand-in application's program file: "" for the default (FileVersion 3.10), or a
// variant suffix: "3.09", "2.5", "1.0", "noversion".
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
// of HKCR\Vexilon Sign\shell\open\command, and removes the whole "Vexilon Sign" key when
// the guard ends. A guard made with no text leaves the application unregistered. With
// withTerminator false the text is stored as bytes (REG_BINARY) without its terminating
// zero, so the registry hands it back unterminated (Wine terminates a REG_SZ value).
class Registration {
 public:
  Registration();  // unregistered
  explicit Registration(const std::string& commandLine, bool withTerminator = true);
  ~Registration();
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
};

// Sets an environment variable of this process (inherited by what it starts) for the
// length of a test.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const std::string& name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::string previous_;
  bool hadPrevious_;
};

// The temporary directory, with a trailing backslash.
std::string TempDirectory();

// The names of the "VX*.tmp" files in the temporary directory, or in directory (with its
// trailing backslash).
std::vector<std::string> TempVxFiles();
std::vector<std::string> VxFilesIn(const std::string& directory);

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

// A file's bytes; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* bytes);
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// Waits, polling every 20 ms for at most timeoutMs, until condition() holds.
template <class Condition>
bool WaitFor(Condition condition, DWORD timeoutMs = 10000) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

// The ids of the stand-in processes running in the prefix.
std::vector<DWORD> StandinProcesses();

// The stand-in's main window (class "VexilonMain") owned by the process, or null.
HWND MainWindowOf(DWORD processId);

// Closes a stand-in running in window mode and waits for it to end; a copy that does not
// close is ended, and the test fails.
void CloseStandin(HANDLE process, DWORD processId);

// The stand-in in window mode, started by the test with a show state; closed when the
// guard ends, whatever the test found.
class RunningStandin {
 public:
  explicit RunningStandin(WORD show);
  ~RunningStandin();
  RunningStandin(const RunningStandin&) = delete;
  RunningStandin& operator=(const RunningStandin&) = delete;
  HWND Window() const { return window_; }
  DWORD ProcessId() const { return process_.dwProcessId; }

 private:
  PROCESS_INFORMATION process_ = {};
  HWND window_ = nullptr;
};

}  // namespace systemtest

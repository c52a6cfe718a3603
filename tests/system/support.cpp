#include "support.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>

namespace systemtest {
namespace {

constexpr char kApplicationKey[] = "Vexilon Sign";
constexpr char kMainWindowClass[] = "VexilonMain";
constexpr DWORD kExitWaitMs = 10000;
constexpr char kCommandKey[] = "Vexilon Sign\\shell\\open\\command";

void RemoveRegistration() { RegDeleteTreeA(HKEY_CLASSES_ROOT, kApplicationKey); }

}  // namespace

std::string BinDirectory() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string directory(path, length);
  return directory.substr(0, directory.find_last_of('\\') + 1);
}

std::string StandinPath(const std::string& variant) {
  return BinDirectory() +
         (variant.empty() ? "vexilon-standin.exe" : "vexilon-standin-" + variant + ".exe");
}

LoadedDll::LoadedDll() : module_(LoadLibraryA("VexilonDll.dll")) {}

LoadedDll::~LoadedDll() {
  if (module_ != nullptr) FreeLibrary(module_);
}

Registration::Registration() { RemoveRegistration(); }

Registration::Registration(const std::string& commandLine, bool withTerminator) {
  RemoveRegistration();
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, kCommandKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) == ERROR_SUCCESS) {
    RegSetValueExA(key, nullptr, 0, withTerminator ? REG_SZ : REG_BINARY,
                   reinterpret_cast<const BYTE*>(commandLine.c_str()),
                   static_cast<DWORD>(commandLine.size() + (withTerminator ? 1 : 0)));
    RegCloseKey(key);
  }
}

Registration::~Registration() { RemoveRegistration(); }

ScopedEnvironment::ScopedEnvironment(const std::string& name, const std::string& value)
    : name_(name) {
  char buffer[32768];
  const DWORD length = GetEnvironmentVariableA(name.c_str(), buffer, sizeof buffer);
  hadPrevious_ = length > 0 && length < sizeof buffer;
  if (hadPrevious_) previous_.assign(buffer, length);
  SetEnvironmentVariableA(name.c_str(), value.c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
  SetEnvironmentVariableA(name_.c_str(), hadPrevious_ ? previous_.c_str() : nullptr);
}

std::string TempDirectory() {
  char path[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof path, path);
  return std::string(path, length);
}

std::vector<std::string> TempVxFiles() { return VxFilesIn(TempDirectory()); }

std::vector<std::string> VxFilesIn(const std::string& directory) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((directory + "VX*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

ScratchDirectory::ScratchDirectory() {
  char name[MAX_PATH];
  static unsigned counter = 0;
  std::snprintf(name, sizeof name, "%svexilon-test-%lu-%u\\", TempDirectory().c_str(),
                GetCurrentProcessId(), ++counter);
  path_ = name;
  CreateDirectoryA(path_.c_str(), nullptr);
}

namespace {

// Removes a directory with everything in it; path has a trailing backslash.
void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path + name + "\\");
      } else {
        DeleteFileA((path + name).c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

}  // namespace

ScratchDirectory::~ScratchDirectory() { RemoveTree(path_); }

SettingsFile::SettingsFile() {
  char directory[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(directory, MAX_PATH);
  path_ = std::string(directory, length) + "\\vexilon.ini";
  hadFile_ = ReadWholeFile(path_, &previous_);
  Remove();
}

SettingsFile::~SettingsFile() {
  if (hadFile_) {
    WriteWholeFile(path_, previous_);
  } else {
    Remove();
  }
}

bool SettingsFile::Write(const std::string& text) const { return WriteWholeFile(path_, text); }

void SettingsFile::Remove() const { DeleteFileA(path_.c_str()); }

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes->clear();
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->append(chunk, n);
  std::fclose(file);
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

std::vector<DWORD> StandinProcesses() {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (_strnicmp(entry.szExeFile, "vexilon-standin", 15) == 0) ids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return ids;
}

namespace {

struct WindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK MatchMainWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  char className[32] = {};
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  GetClassNameA(window, className, sizeof className);
  if (owner != search->processId || std::strcmp(className, kMainWindowClass) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

HWND MainWindowOf(DWORD processId) {
  WindowSearch search = {processId, nullptr};
  EnumWindows(MatchMainWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void CloseStandin(HANDLE process, DWORD processId) {
  WaitFor([&] {
    return MainWindowOf(processId) != nullptr || WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  });
  if (HWND window = MainWindowOf(processId)) PostMessageA(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process, kExitWaitMs) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "stand-in " << processId << " did not close";
    TerminateProcess(process, 1);
    WaitForSingleObject(process, kExitWaitMs);
  }
}

RunningStandin::RunningStandin(WORD show) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show;
  std::string commandLine = "\"" + StandinPath() + "\"";
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process_)) {
    return;
  }
  WaitFor([&] { return (window_ = MainWindowOf(process_.dwProcessId)) != nullptr; });
}

RunningStandin::~RunningStandin() {
  if (process_.hProcess == nullptr) return;
  CloseStandin(process_.hProcess, process_.dwProcessId);
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

}  // namespace systemtest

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
constexpr char kClassesKey[] = "Software\\Classes";

void RemoveRegistration() {
  RegDeleteTreeA(HKEY_CLASSES_ROOT, kApplicationKey);
  for (HKEY half : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY classes = nullptr;
    if (RegOpenKeyExA(half, kClassesKey, 0, KEY_ALL_ACCESS, &classes) != ERROR_SUCCESS) continue;
    RegDeleteTreeA(classes, kApplicationKey);
    RegCloseKey(classes);
  }
}

}  // namespace

std::string BinDirectory() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string directory(path, length);
  return directory.substr(0, directory.find_last_of('\\') + 1);
}

std::string StandinDirectory() {
  char directory[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA(kStandinDirectoryVariable, directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return BinDirectory();
  std::string path(directory, length);
  return path.back() == '\\' ? path : path + "\\";
}

std::string StandinPath(const std::string& variant) {
  return StandinDirectory() +
         (variant.empty() ? "vexilon-standin.exe" : "vexilon-standin-" + variant + ".exe");
}

LoadedDll::LoadedDll() : module_(LoadLibraryA("VexilonDll.dll")) {}

LoadedDll::~LoadedDll() {
  if (module_ != nullptr) FreeLibrary(module_);
}

Registration::Registration() { RemoveRegistration(); }

namespace {

DWORD TypeOf(Registration::Stored stored) {
  using Stored = Registration::Stored;
  return stored == Stored::Text             ? REG_SZ
         : stored == Stored::ExpandableText ? REG_EXPAND_SZ
         : stored == Stored::Number         ? REG_DWORD
                                            : REG_BINARY;
}

// The registration's key, made anew where it is to be written; null when it cannot be.
HKEY CreateCommandKey(Registration::Where where) {
  const std::string userKey = std::string(kClassesKey) + "\\" + kCommandKey;
  HKEY key = nullptr;
  const bool created = where == Registration::Where::ClassesRoot
                           ? RegCreateKeyExA(HKEY_CLASSES_ROOT, kCommandKey, 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS
                           : RegCreateKeyExA(HKEY_CURRENT_USER, userKey.c_str(), 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS;
  return created ? key : nullptr;
}

}  // namespace

Registration::Registration(const std::string& commandLine, Stored stored, Where where) {
  RemoveRegistration();
  const bool terminated = stored != Stored::UnterminatedBytes;
  if (HKEY key = CreateCommandKey(where)) {
    const DWORD bytes = stored == Stored::Number
                            ? sizeof(DWORD)
                            : static_cast<DWORD>(commandLine.size() + (terminated ? 1 : 0));
    RegSetValueExA(key, nullptr, 0, TypeOf(stored),
                   reinterpret_cast<const BYTE*>(commandLine.c_str()), bytes);
    RegCloseKey(key);
  }
}

Registration::Registration(const std::wstring& commandLine, Stored stored, Where where) {
  RemoveRegistration();
  if (HKEY key = CreateCommandKey(where)) {
    RegSetValueExW(key, nullptr, 0, TypeOf(stored),
                   reinterpret_cast<const BYTE*>(commandLine.c_str()),
                   static_cast<DWORD>((commandLine.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
}

Registration::~Registration() { RemoveRegistration(); }

ScopedEnvironment::ScopedEnvironment(const std::wstring& name, const std::wstring& value)
    : name_(name) {
  std::vector<wchar_t> buffer(32768);
  const DWORD length =
      GetEnvironmentVariableW(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  hadPrevious_ = length > 0 && length < buffer.size();
  if (hadPrevious_) previous_.assign(buffer.data(), length);
  SetEnvironmentVariableW(name.c_str(), value.c_str());
}

ScopedEnvironment::ScopedEnvironment(const std::string& name, const std::string& value)
    : ScopedEnvironment(Widen(name), Widen(value)) {}

ScopedEnvironment::~ScopedEnvironment() {
  SetEnvironmentVariableW(name_.c_str(), hadPrevious_ ? previous_.c_str() : nullptr);
}

std::wstring Widen(const std::string& ansi, UINT codePage) {
  const int length =
      MultiByteToWideChar(codePage, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(codePage, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0], length);
  return wide;
}

std::string Narrow(const std::wstring& wide, UINT codePage) {
  const int length = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(length, '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &text[0], length,
                      nullptr, nullptr);
  return text;
}

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring inside = path + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(inside);
      } else {
        SetFileAttributesW(inside.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(inside.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

MadeFolder::MadeFolder(const std::wstring& path) {
  // Each folder along the path, after the drive's root ("C:\").
  for (std::size_t end = path.find(L'\\', 3);; end = path.find(L'\\', end + 1)) {
    const std::wstring folder = path.substr(0, end);
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES &&
        CreateDirectoryW(folder.c_str(), nullptr) && topmostMade_.empty()) {
      topmostMade_ = folder;
    }
    if (end == std::wstring::npos) break;
  }
}

MadeFolder::~MadeFolder() {
  if (!topmostMade_.empty()) RemoveTree(topmostMade_);
}

ScopedTempDirectory::ScopedTempDirectory(const std::wstring& folder)
    : folder_(folder), tmp_(L"TMP", folder), temp_(L"TEMP", folder) {}

std::wstring FolderOfLength(std::size_t length) { return L"C:\\" + std::wstring(length - 4, L't'); }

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
  // Always a folder of its own, made now. Wine gives the ids of ended processes out again,
  // so an earlier test's folder of the same name may still be there: its removal leaves it
  // behind when a program that the test started still holds it or a file in it.
  static unsigned counter = 0;
  const std::string temp = TempDirectory();
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%svexilon-test-%lu-%u\\", temp.c_str(), GetCurrentProcessId(),
                  ++counter);
    path_ = name;
    if (CreateDirectoryA(path_.c_str(), nullptr)) return;
    error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) break;
  }
  ADD_FAILURE() << "cannot make a scratch folder such as " << path_ << " (error " << error << ")";
}

ScratchDirectory::~ScratchDirectory() { RemoveTree(Widen(path_.substr(0, path_.size() - 1))); }

Workspace::Workspace()
    : record_("VEXILON_STANDIN_RECORD", scratch_.Path().substr(0, scratch_.Path().size() - 1)) {}

std::string Workspace::Document(const std::string& name) const {
  const std::string path = scratch_.Path() + name;
  for (std::size_t end = path.find('\\', scratch_.Path().size()); end != std::string::npos;
       end = path.find('\\', end + 1)) {
    CreateDirectoryA(path.substr(0, end).c_str(), nullptr);
  }
  WriteWholeFile(path, "VXN sample sign: FRONT\r\n");
  return path;
}

std::string Workspace::Record(const char* name) const {
  std::string bytes;
  return ReadWholeFile(scratch_.Path() + name, &bytes) ? bytes : "";
}

std::string RecordValue(const std::string& record, const std::string& key) {
  const std::string lines = "\n" + record;
  const std::string start = "\n" + key + "=";
  const std::size_t at = lines.find(start);
  if (at == std::string::npos) return "<missing>";
  const std::size_t from = at + start.size();
  return lines.substr(from, lines.find("\r\n", from) - from);
}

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

namespace {

// Runs commandLine with its standard input read from inputFile (none when empty) and its
// standard output and error written to outputFile; see RunProgram.
int RunRedirected(const std::string& commandLine, const std::string& inputFile,
                  const std::string& outputFile, std::string* output, DWORD timeoutMs) {
  output->clear();
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE in = nullptr;
  if (!inputFile.empty()) {
    in = CreateFileA(inputFile.c_str(), GENERIC_READ, FILE_SHARE_READ, &inheritable, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      ADD_FAILURE() << "cannot open " << inputFile << " (error " << error << ")";
      return -1;
    }
  }
  HANDLE out = CreateFileA(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (in != nullptr) CloseHandle(in);
    ADD_FAILURE() << "cannot make " << outputFile << " (error " << error << ")";
    return -1;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION process = {};
  std::string line = commandLine;
  const BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  const DWORD startError = GetLastError();
  CloseHandle(out);
  if (in != nullptr) CloseHandle(in);
  if (!started) {
    ADD_FAILURE() << "cannot start " << commandLine << " (error " << startError << ")";
    return -1;
  }
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    ADD_FAILURE() << "did not end in time: " << commandLine;
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, kExitWaitMs);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ReadWholeFile(outputFile, output);
  return static_cast<int>(code);
}

}  // namespace

int RunProgram(const std::string& commandLine, const std::string& outputFile, std::string* output,
               DWORD timeoutMs) {
  return RunRedirected(commandLine, "", outputFile, output, timeoutMs);
}

std::vector<DWORD> StandinProcesses() {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    // The build's stand-ins, and copies of them placed as the real program ("Vexilon.exe").
    if (_strnicmp(entry.szExeFile, "vexilon-standin", 15) == 0 ||
        _stricmp(entry.szExeFile, "Vexilon.exe") == 0) {
      ids.push_back(entry.th32ProcessID);
    }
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

StandinsClosedAtEnd::~StandinsClosedAtEnd() {
  for (DWORD id : StandinProcesses()) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
    if (process == nullptr) continue;
    CloseStandin(process, id);
    CloseHandle(process);
  }
}

namespace {

// Whether a window shows as the show state asks: hidden, minimised, maximised or normal.
bool ShowsAs(HWND window, WORD show) {
  if (show == SW_HIDE) return !IsWindowVisible(window);
  const bool minimised = show == SW_SHOWMINIMIZED || show == SW_SHOWMINNOACTIVE ||
                         show == SW_MINIMIZE || show == SW_FORCEMINIMIZE;
  const bool maximised = show == SW_SHOWMAXIMIZED;
  return IsWindowVisible(window) && (IsIconic(window) != 0) == minimised &&
         (IsZoomed(window) != 0) == maximised;
}

}  // namespace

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
  HWND window = nullptr;
  if (WaitFor([&] { return (window = MainWindowOf(process_.dwProcessId)) != nullptr; }) &&
      WaitFor([&] { return ShowsAs(window, show); }) &&
      WaitForInputIdle(process_.hProcess, kWaitTimeoutMs) == 0) {
    window_ = window;
  }
}

RunningStandin::~RunningStandin() {
  if (process_.hProcess == nullptr) return;
  CloseStandin(process_.hProcess, process_.dwProcessId);
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

void RunningStandin::End() const {
  if (process_.hProcess == nullptr) return;
  TerminateProcess(process_.hProcess, 1);
  WaitForSingleObject(process_.hProcess, kExitWaitMs);
}

bool WindowAnswers(HWND window, UINT timeoutMs) {
  DWORD_PTR answer = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &answer) != 0;
}

DialogWatcher::DialogWatcher() : stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  thread_ = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
}

const std::vector<Dialog>& DialogWatcher::Stop() {
  if (thread_ != nullptr) {
    SetEvent(stop_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(stop_);
    thread_ = nullptr;
  }
  return seen_;
}

DWORD WINAPI DialogWatcher::Watch(void* parameter) {
  auto* self = static_cast<DialogWatcher*>(parameter);
  HWND dismissed = nullptr;
  while (WaitForSingleObject(self->stop_, 10) == WAIT_TIMEOUT) {
    HWND box = FindWindowA("#32770", nullptr);
    if (box == nullptr || box == dismissed || !IsWindowVisible(box)) continue;
    char caption[256] = {};
    char text[512] = {};
    GetWindowTextA(box, caption, sizeof caption);
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    self->seen_.push_back({caption, text});
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    dismissed = box;
  }
  return 0;
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& folder) {
  char previous[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(sizeof previous, previous);
  previous_.assign(previous, length < sizeof previous ? length : 0);
  EXPECT_TRUE(SetCurrentDirectoryA(folder.c_str())) << folder;
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  if (!previous_.empty()) SetCurrentDirectoryA(previous_.c_str());
}

int RunAtCommandPrompt(const std::string& command, const std::string& scratch,
                       std::string* output) {
  const std::string input = scratch + "prompt-input.txt";
  if (!WriteWholeFile(input, command + "\r\nexit\r\n")) {
    const DWORD error = GetLastError();
    ADD_FAILURE() << "cannot write " << input << " (error " << error << ")";
    return -1;
  }
  return RunRedirected("cmd.exe", input, scratch + "prompt-output.txt", output, kWaitTimeoutMs);
}

}  // namespace systemtest

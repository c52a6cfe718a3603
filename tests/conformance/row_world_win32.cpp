// A row's world in Windows itself: the registry under HKEY_CURRENT_USER, files in kFolder, the
// process's environment. The rows of one kind of Windows share its prefix and run one at
// a time, so the folder and the key can have fixed names; each row removes them.
#include <windows.h>

#include <map>
#include <memory>

#include "row_world.h"

namespace conformance {
namespace {

bool IsStringType(std::uint32_t type) { return type == kRegSz || type == kRegExpandSz; }

void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string inner = path + "\\" + name;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveTree(inner);
      } else {
        DeleteFileA(inner.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// Stores a string value through the wide function, exactly as given: the ANSI one counts a
// terminator the caller left out when the byte after the data happens to be zero.
void StoreValue(HKEY key, const StoredValue& value) {
  if (!IsStringType(value.type)) {
    RegSetValueExA(key, nullptr, 0, value.type, reinterpret_cast<const BYTE*>(value.bytes.data()),
                   static_cast<DWORD>(value.bytes.size()));
    return;
  }
  std::wstring wide(value.bytes.size(), L'\0');
  const int length =
      value.bytes.empty()
          ? 0
          : MultiByteToWideChar(CP_ACP, 0, value.bytes.data(), static_cast<int>(value.bytes.size()),
                                &wide[0], static_cast<int>(wide.size()));
  RegSetValueExW(key, nullptr, 0, value.type, reinterpret_cast<const BYTE*>(wide.data()),
                 static_cast<DWORD>(length * sizeof(wchar_t)));
}

std::optional<std::string> Variable(const char* name) {
  char value[1024];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  if (length == 0 || length >= sizeof value) return std::nullopt;
  return std::string(value, length);
}

// A row's window (kWindowClass), on a thread of its own: shown, minimised or not, and then
// answering messages, or not answering any until the row ends.
class WindowThread {
 public:
  WindowThread(bool answers, bool minimised)
      : answers_(answers),
        minimised_(minimised),
        ready_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        release_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        thread_(CreateThread(nullptr, 0, Run, this, 0, nullptr)) {
    if (thread_ != nullptr) WaitForSingleObject(ready_, kWaitMs);
  }
  ~WindowThread() {
    SetEvent(release_);
    if (window_ != nullptr) PostMessageA(window_, WM_CLOSE, 0, 0);
    if (thread_ != nullptr) {
      WaitForSingleObject(thread_, kWaitMs);
      CloseHandle(thread_);
    }
    CloseHandle(release_);
    CloseHandle(ready_);
  }
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

 private:
  static constexpr DWORD kWaitMs = 5000;

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
  }

  static DWORD WINAPI Run(void* parameter) {
    auto* self = static_cast<WindowThread*>(parameter);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);  // once a process: later rows find it there
    self->window_ = CreateWindowExA(0, kWindowClass, "conformance", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                    100, nullptr, nullptr, windowClass.hInstance, nullptr);
    ShowWindow(self->window_, self->minimised_ ? SW_SHOWMINNOACTIVE : SW_SHOWNOACTIVATE);
    SetEvent(self->ready_);
    if (!self->answers_) WaitForSingleObject(self->release_, INFINITE);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
  }

  bool answers_;
  bool minimised_;
  HANDLE ready_;
  HANDLE release_;
  HWND window_ = nullptr;
  HANDLE thread_;
};

}  // namespace

struct RowWorld::State {
  std::vector<std::pair<std::string, std::optional<std::string>>> savedVariables;
  std::optional<std::string> key;
  std::unique_ptr<WindowThread> window;
};

RowWorld::RowWorld(const Row& row) : state_(std::make_unique<State>()) {
  RemoveTree(kFolder);  // what a row that crashed left
  CreateDirectoryA(kFolder, nullptr);
  for (const auto& [path, bytes] : row.files) {
    const std::string full = std::string(kFolder) + "\\" + path;
    if (full.back() == '\\') {
      CreateDirectoryA(full.c_str(), nullptr);
    } else {
      WriteBytes(full, bytes);
    }
  }
  // Each profile file's text: its sections in the order first named.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections;
  for (const ProfileLine& line : row.lines) {
    auto& ofFile = sections[line.file];
    auto section = ofFile.begin();
    while (section != ofFile.end() && section->first != line.section) ++section;
    if (section == ofFile.end()) section = ofFile.insert(ofFile.end(), {line.section, ""});
    section->second += line.key + "=" + line.value + "\r\n";
  }
  for (const auto& [file, ofFile] : sections) {
    std::string text;
    for (const auto& [section, lines] : ofFile) text += "[" + section + "]\r\n" + lines;
    WriteBytes(std::string(kFolder) + "\\" + file, text);
  }
  auto set = [this](const std::string& name, const std::string& value) {
    state_->savedVariables.emplace_back(name, Variable(name.c_str()));
    SetEnvironmentVariableA(name.c_str(), value.c_str());
  };
  for (const auto& [name, value] : row.environment) set(name, value);
  if (row.tempDirectory) {
    set("TMP", InFolder(*row.tempDirectory));
    set("TEMP", InFolder(*row.tempDirectory));
  }
  if (row.window) {
    state_->window = std::make_unique<WindowThread>(row.window->answers, row.window->minimised);
  }
  if (row.value) {
    state_->key = row.value->key;
    RegDeleteKeyA(HKEY_CURRENT_USER, row.value->key.c_str());
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, row.value->key.c_str(), 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
      if (row.value->hasValue) StoreValue(key, *row.value);
      RegCloseKey(key);
    }
  }
}

RowWorld::~RowWorld() {
  for (auto it = state_->savedVariables.rbegin(); it != state_->savedVariables.rend(); ++it) {
    SetEnvironmentVariableA(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
  }
  if (state_->key) RegDeleteKeyA(HKEY_CURRENT_USER, state_->key->c_str());
  RemoveTree(kFolder);
}

std::optional<std::string> RowWorld::FileBytes(const std::string& path) const {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
  CloseHandle(file);
  return bytes;
}

bool RowWorld::RunsCodePage(unsigned codePage) { return codePage == GetACP(); }

bool RowWorld::IsWine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

const char* RowWorld::Side() {
  return IsWine() ? "Wine, through win32.cpp" : "Windows, through win32.cpp";
}

}  // namespace conformance

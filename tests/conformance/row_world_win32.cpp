// A row's world in Windows itself: the registry under HKEY_CURRENT_USER, files in kFolder, the
// process's environment. The rows of one kind of Windows share its prefix and run one at
// a time, so the folder and the key can have fixed names; each row removes them.
#include <windows.h>

#include <cstring>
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

// The rows' windows: of a class of their own name, with the default window procedure.
HWND MakeWindow(const std::string& className, bool minimised) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = className.c_str();
  RegisterClassA(&windowClass);
  return CreateWindowExA(0, className.c_str(), "",
                         WS_OVERLAPPEDWINDOW | (minimised ? WS_MINIMIZE : 0), 0, 0, 200, 100,
                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Copies a program of the system that ends at once, without a window, to path: rundll32
// given nothing to run.
void CopyProgram(const std::string& path) {
  char system[MAX_PATH];
  const UINT length = GetSystemDirectoryA(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  CopyFileA((std::string(system) + "\\rundll32.exe").c_str(), path.c_str(), FALSE);
}

constexpr int kRemoveWaitMilliseconds = 5000;
constexpr int kRemovePollMilliseconds = 20;

// A message box as a watcher finds it: class "#32770" and the caption, its text in the
// static control 0xFFFF.
constexpr char kDialogClass[] = "#32770";
constexpr int kBoxTextId = 0xFFFF;
constexpr int kBoxWaitMilliseconds = 10000;
constexpr int kBoxPollMilliseconds = 10;

struct BoxWatch {
  std::string caption;
  std::string seen = "no box";
};

DWORD WINAPI WatchBox(void* parameter) {
  auto* watch = static_cast<BoxWatch*>(parameter);
  for (int waited = 0; waited < kBoxWaitMilliseconds; waited += kBoxPollMilliseconds) {
    HWND box = FindWindowA(kDialogClass, watch->caption.c_str());
    if (box == nullptr) {
      Sleep(kBoxPollMilliseconds);
      continue;
    }
    char text[1024] = "";
    GetDlgItemTextA(box, kBoxTextId, text, sizeof text);
    const bool ok = GetDlgItem(box, IDOK) != nullptr;
    const bool others = GetDlgItem(box, IDCANCEL) != nullptr || GetDlgItem(box, IDYES) != nullptr ||
                        GetDlgItem(box, IDNO) != nullptr;
    watch->seen = "box \"" + watch->caption + "\" \"" + text + "\" " +
                  (ok && !others ? "OK"
                   : ok          ? "OK and others"
                                 : "no OK");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return 0;
  }
  return 0;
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
  LCID threadLocale = GetThreadLocale();
  std::vector<std::pair<HWND, std::string>> windows;
  bool clipboardOpen = false;
  BoxWatch box;
  HANDLE boxWatcher = nullptr;
};

RowWorld::RowWorld(const Row& row) : state_(std::make_unique<State>()) {
  RemoveTree(kFolder);  // what a row that crashed left
  CreateDirectoryA(kFolder, nullptr);
  if (row.threadLanguage) SetThreadLocale(MAKELCID(*row.threadLanguage, SORT_DEFAULT));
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
  if (row.wideTempDirectory) {
    const std::u16string directory = InFolder(*row.wideTempDirectory);
    const auto* wide = reinterpret_cast<const wchar_t*>(directory.c_str());
    state_->savedVariables.emplace_back("TMP", Variable("TMP"));
    state_->savedVariables.emplace_back("TEMP", Variable("TEMP"));
    SetEnvironmentVariableW(L"TMP", wide);
    SetEnvironmentVariableW(L"TEMP", wide);
  }
  for (const auto& [className, minimised] : row.windows) {
    state_->windows.emplace_back(MakeWindow(className, minimised), className);
  }
  if (!row.clipboard.empty() && OpenClipboard(nullptr)) {
    state_->clipboardOpen = true;
    EmptyClipboard();
    for (const auto& [format, bytes] : row.clipboard) {
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
      void* data = block != nullptr ? GlobalLock(block) : nullptr;
      if (data != nullptr) {
        std::memcpy(data, bytes.data(), bytes.size());
        GlobalUnlock(block);
      }
      if (block != nullptr && SetClipboardData(ClipboardFormat(format), block) == nullptr) {
        GlobalFree(block);
      }
    }
  }
  for (const std::string& path : row.programs) CopyProgram(std::string(kFolder) + "\\" + path);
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
  if (state_->boxWatcher != nullptr) {
    WaitForSingleObject(state_->boxWatcher, INFINITE);
    CloseHandle(state_->boxWatcher);
  }
  if (state_->clipboardOpen) {
    EmptyClipboard();
    CloseClipboard();
  }
  for (const auto& [window, className] : state_->windows) {
    DestroyWindow(window);
    UnregisterClassA(className.c_str(), GetModuleHandleA(nullptr));
  }
  for (auto it = state_->savedVariables.rbegin(); it != state_->savedVariables.rend(); ++it) {
    SetEnvironmentVariableA(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
  }
  if (state_->key) RegDeleteKeyA(HKEY_CURRENT_USER, state_->key->c_str());
  SetThreadLocale(state_->threadLocale);
  // A program a row started may hold its file for a moment after the row.
  for (int waited = 0; waited < kRemoveWaitMilliseconds; waited += kRemovePollMilliseconds) {
    RemoveTree(kFolder);
    if (GetFileAttributesA(kFolder) == INVALID_FILE_ATTRIBUTES) break;
    Sleep(kRemovePollMilliseconds);
  }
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

std::uint32_t RowWorld::ClipboardFormat(const std::string& name) {
  return RegisterClipboardFormatA(name.c_str());
}

void RowWorld::WatchForBox(const std::string& caption) {
  state_->box = BoxWatch{caption};
  state_->boxWatcher = CreateThread(nullptr, 0, WatchBox, &state_->box, 0, nullptr);
}

std::string RowWorld::BoxShown() {
  if (state_->boxWatcher != nullptr) {
    WaitForSingleObject(state_->boxWatcher, INFINITE);
    CloseHandle(state_->boxWatcher);
    state_->boxWatcher = nullptr;
  }
  return state_->box.seen;
}

bool RowWorld::RunsCodePage(unsigned codePage) { return codePage == GetACP(); }

bool RowWorld::IsWine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

const char* RowWorld::Side() {
  return IsWine() ? "Wine, through win32.cpp" : "Windows, through win32.cpp";
}

}  // namespace conformance

// The platform operations over the Windows API, for the DLL and for vexhost. The only file
// of the logic that includes <windows.h>.
#include <io.h>
#include <windows.h>

#include <cstring>

#include "platform.h"

namespace platform {

const FileHandle kInvalidFile = INVALID_HANDLE_VALUE;

static_assert(kKeyRead == KEY_READ, "KEY_READ");
static_assert(kKey64BitView == KEY_WOW64_64KEY, "KEY_WOW64_64KEY");
static_assert(kErrorMoreData == ERROR_MORE_DATA, "ERROR_MORE_DATA");
static_assert(static_cast<int>(ShowState::Hide) == SW_HIDE, "SW_HIDE");
static_assert(static_cast<int>(ShowState::Show) == SW_SHOW, "SW_SHOW");
static_assert(static_cast<int>(ShowState::Restore) == SW_RESTORE, "SW_RESTORE");
static_assert(kTempNameCapacity == MAX_PATH, "GetTempFileNameA writes up to MAX_PATH");
static_assert(sizeof(WideChar) == sizeof(WCHAR), "WideChar is a WCHAR");

namespace {

const WCHAR* AsWindows(const WideChar* text) { return reinterpret_cast<const WCHAR*>(text); }
WCHAR* AsWindows(WideChar* text) { return reinterpret_cast<WCHAR*>(text); }

ValueType ValueTypeOf(DWORD kind) {
  return kind == REG_SZ          ? ValueType::Text
         : kind == REG_EXPAND_SZ ? ValueType::ExpandableText
                                 : ValueType::Other;
}

}  // namespace

long OpenRegistryKey(RegistryRoot root, const char* subKey, std::uint32_t access,
                     RegistryKey* key) {
  HKEY const predefined = root == RegistryRoot::LocalMachine  ? HKEY_LOCAL_MACHINE
                          : root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER
                                                              : HKEY_CLASSES_ROOT;
  HKEY opened = nullptr;
  const LONG status = RegOpenKeyExA(predefined, subKey, 0, access, &opened);
  *key = opened;
  return status;
}

long QueryDefaultValue(RegistryKey key, char* buffer, std::uint32_t* size, ValueType* type) {
  DWORD bytes = *size;
  DWORD kind = REG_NONE;
  const LONG status = RegQueryValueExA(static_cast<HKEY>(key), nullptr, nullptr, &kind,
                                       reinterpret_cast<BYTE*>(buffer), &bytes);
  *size = bytes;
  *type = ValueTypeOf(kind);
  return status;
}

void CloseRegistryKey(RegistryKey key) { RegCloseKey(static_cast<HKEY>(key)); }

WindowHandle FindTopLevelWindow(const char* className) { return FindWindowA(className, nullptr); }

void BringToForeground(WindowHandle window) { SetForegroundWindow(static_cast<HWND>(window)); }

bool IsMinimised(WindowHandle window) { return IsIconic(static_cast<HWND>(window)) != 0; }

std::intptr_t ShellOpen(const char* file, const char* parameters, const char* directory,
                        ShowState state) {
  HINSTANCE result =
      ShellExecuteA(nullptr, "open", file, parameters, directory, static_cast<int>(state));
  // The result is an integer in a handle's clothing, read as Windows documents it: as an
  // INT_PTR, compared with 32 (on x64 all 64 bits of it).
  return reinterpret_cast<std::intptr_t>(result);
}

void ShowInformationBox(const char* text, const char* caption) {
  MessageBoxA(nullptr, text, caption, MB_ICONINFORMATION);
}

std::uint32_t GetTempDirectory(std::uint32_t capacity, char* buffer) {
  return GetTempPathA(capacity, buffer);
}

// The error is read right after the call that failed, before anything else can change it.
std::uint32_t CreateTempFile(const char* directory, const char* prefix, char* name,
                             std::uint32_t* error) {
  const UINT unique = GetTempFileNameA(directory, prefix, 0, name);
  if (unique == 0 && error != nullptr) *error = GetLastError();
  return unique;
}

bool DeleteFileNamed(const char* name, std::uint32_t* error) {
  const bool deleted = DeleteFileA(name) != 0;
  if (!deleted && error != nullptr) *error = GetLastError();
  return deleted;
}

bool PathExists(const char* path) { return _access(path, 0) == 0; }

std::uint32_t GetWideTempDirectory(std::uint32_t capacity, WideChar* buffer) {
  return GetTempPathW(capacity, AsWindows(buffer));
}

std::uint32_t GetShortPath(const WideChar* path, WideChar* buffer, std::uint32_t capacity) {
  return GetShortPathNameW(AsWindows(path), AsWindows(buffer), capacity);
}

std::uint32_t SpellInAnsi(const WideChar* text, char* buffer, std::uint32_t capacity) {
  // Exact means that the spelling reads back as the same characters. Tested by reading it
  // back rather than with WC_NO_BEST_FIT_CHARS and a used-default flag, which
  // WideCharToMultiByte refuses for the UTF-8 code page that Windows 10 offers as the ANSI one.
  // Counted here, never past the longest text taken, rather than with lstrlenW.
  int length = 0;
  while (length < static_cast<int>(kWidePathCapacity) && text[length] != 0) ++length;
  if (length >= static_cast<int>(kWidePathCapacity)) return 0;
  const int written = WideCharToMultiByte(CP_ACP, 0, AsWindows(text), length + 1, buffer,
                                          static_cast<int>(capacity), nullptr, nullptr);
  if (written <= 0) return 0;  // also when it does not fit
  WCHAR back[kWidePathCapacity];
  const int read = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, buffer, written, back,
                                       static_cast<int>(kWidePathCapacity));
  // Code unit by code unit; CompareStringOrdinal would tie the DLL to Vista and later.
  if (read != length + 1 || std::memcmp(back, text, sizeof(WCHAR) * length) != 0) return 0;
  return static_cast<std::uint32_t>(written - 1);
}

FileHandle OpenFileForWriting(const char* name) {
  return CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

bool WriteToFile(FileHandle file, const void* bytes, std::uint32_t count, std::uint32_t* written) {
  DWORD done = 0;
  const BOOL ok = WriteFile(file, bytes, count, &done, nullptr);
  *written = done;
  return ok != 0;
}

bool CloseFile(FileHandle file) { return CloseHandle(file) != 0; }

FileHandle OpenFileForReading(const char* name) {
  return CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// General registers only: zeroing the OVERLAPPED structure would otherwise compile to SSE
// stores on x64, and the DLL's code uses no floating-point registers but where it must.
__attribute__((target("general-regs-only"))) bool ReadFromFile(FileHandle file,
                                                               std::uint32_t offset, void* buffer,
                                                               std::uint32_t count,
                                                               std::uint32_t* read) {
  // The offset goes in the OVERLAPPED structure, which a file opened for synchronous access
  // also takes: one call, no file position to set first.
  OVERLAPPED at = {};
  at.Offset = offset;
  DWORD done = 0;
  const BOOL ok = ReadFile(file, buffer, count, &done, &at);
  *read = ok ? done : 0;
  return ok != 0;
}

bool WriteProfileText(const char* section, const char* key, const char* value, const char* file) {
  return WritePrivateProfileStringA(section, key, value, file) != 0;
}

std::uint32_t ReadProfileText(const char* section, const char* key, const char* fallback,
                              char* buffer, std::uint32_t capacity, const char* file) {
  return GetPrivateProfileStringA(section, key, fallback, buffer, capacity, file);
}

std::uint32_t ExpandEnvironmentText(const char* text, char* buffer, std::uint32_t capacity) {
  return ExpandEnvironmentStringsA(text, buffer, capacity);
}

Languages GetLanguages() {
  Languages languages;
  languages.thread = LANGIDFROMLCID(GetThreadLocale());
  languages.user = LANGIDFROMLCID(GetUserDefaultLCID());
  languages.system = LANGIDFROMLCID(GetSystemDefaultLCID());
  return languages;
}

std::uint32_t ConvertToAnsi(const WideChar* text, std::uint32_t units, char* buffer,
                            std::uint32_t capacity) {
  if (units == 0) return 0;
  const int written = WideCharToMultiByte(CP_ACP, 0, AsWindows(text), static_cast<int>(units),
                                          buffer, static_cast<int>(capacity), nullptr, nullptr);
  return written > 0 ? static_cast<std::uint32_t>(written) : 0;
}

void* AllocateMemory(std::size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void ReleaseMemory(void* block) { HeapFree(GetProcessHeap(), 0, block); }

MemoryHandle GetClipboardBlock(std::uint32_t format) { return GetClipboardData(format); }

void* LockMemory(MemoryHandle block) { return GlobalLock(block); }

void UnlockMemory(MemoryHandle block) { GlobalUnlock(block); }

std::size_t MemorySize(MemoryHandle block) { return GlobalSize(block); }

void Pause(std::uint32_t milliseconds) { Sleep(milliseconds); }

bool WindowAnswers(WindowHandle window, std::uint32_t milliseconds) {
  DWORD_PTR answer = 0;
  return SendMessageTimeoutA(static_cast<HWND>(window), WM_NULL, 0, 0, SMTO_ABORTIFHUNG,
                             milliseconds, &answer) != 0;
}

void ShowWindowWithoutWaiting(WindowHandle window, ShowState state) {
  ShowWindowAsync(static_cast<HWND>(window), static_cast<int>(state));
}

long QueryDefaultValueWide(RegistryKey key, WideChar* buffer, std::uint32_t* size,
                           ValueType* type) {
  DWORD bytes = *size;
  DWORD kind = REG_NONE;
  const LONG status = RegQueryValueExW(static_cast<HKEY>(key), nullptr, nullptr, &kind,
                                       reinterpret_cast<BYTE*>(buffer), &bytes);
  *size = bytes;
  *type = ValueTypeOf(kind);
  return status;
}

std::uint32_t ExpandWideEnvironmentText(const WideChar* text, WideChar* buffer,
                                        std::uint32_t capacity) {
  return ExpandEnvironmentStringsW(AsWindows(text), AsWindows(buffer), capacity);
}

}  // namespace platform

// The reference for the size and the load time of VexilonDll.dll: a DLL linked as it is
// (no C runtime start-up, its entry routine DllMain itself, at its image base) without its
// code, that imports every function it imports, so that loading it resolves the same
// imports. scripts/bench checks that the two import tables are the same, and strips both,
// as the shipped DLL is stripped.
#include <windows.h>
#include <shellapi.h>

#include <io.h>
#include <string.h>

namespace {

// Every function VexilonDll.dll imports, by its system DLL.
// clang-format off
#define VX_EACH_IMPORT(X)                                                                   \
  X(RegCloseKey) X(RegOpenKeyExA) X(RegQueryValueExA) X(RegQueryValueExW)                   \
  X(CloseHandle) X(CreateFileA) X(DeleteFileA) X(ExpandEnvironmentStringsA)                 \
  X(ExpandEnvironmentStringsW) X(GetLastError) X(GetPrivateProfileStringA)                  \
  X(GetProcessHeap) X(GetShortPathNameW) X(GetSystemDefaultLCID) X(GetTempFileNameA)        \
  X(GetTempPathA) X(GetTempPathW) X(GetThreadLocale) X(GetUserDefaultLCID) X(GlobalLock)    \
  X(GlobalSize) X(GlobalUnlock) X(HeapAlloc) X(HeapFree) X(MultiByteToWideChar)             \
  X(ReadFile) X(Sleep) X(WideCharToMultiByte) X(WriteFile) X(WritePrivateProfileStringA)    \
  X(_access) X(memchr) X(memcmp) X(memcpy) X(memmove) X(memset) X(strlen) X(strpbrk)        \
  X(strstr)                                                                                 \
  X(ShellExecuteA)                                                                          \
  X(FindWindowA) X(GetClipboardData) X(IsIconic) X(MessageBoxA) X(SendMessageTimeoutA)      \
  X(SetForegroundWindow) X(ShowWindowAsync)
// clang-format on

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  // Never true (no reason has this value): the addresses are taken for their imports only.
  if (reason == 0xFFFFFFFFu) {
    const void* volatile sink;
#define VX_KEEP(name) sink = reinterpret_cast<const void*>(&name);
    VX_EACH_IMPORT(VX_KEEP)
#undef VX_KEEP
  }
  return TRUE;
}

// The reference for the size and the load time of VexilonDll.dll: a DLL linked as it is
// (no C runtime start-up, its entry routine DllMain itself) that imports one function of
// each system DLL it imports, so that loading it resolves the same modules. Stripped by
// scripts/bench, as the shipped DLL is.
#include <windows.h>
#include <shellapi.h>
#include <winver.h>

#include <io.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // Never true (no reason has this value): the calls are there for their imports only.
  if (reason == 0xFFFFFFFFu) {
    GetTickCount();
    RegCloseKey(nullptr);
    GetDesktopWindow();
    DragFinish(nullptr);
    GetFileVersionInfoSizeA("", nullptr);
    return _access(static_cast<const char*>(reserved), 0) == 0 ? TRUE : FALSE;
  }
  return TRUE;
}

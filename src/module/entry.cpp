// The module entry routine, and the DLL's entry point itself: no C runtime start-up runs
// before or after it (cmake/windows.cmake). The DLL sets nothing up at load and keeps no
// state, so every notification (process and thread attach and detach) succeeds and
// loading never fails.
#include "VexilonDll.h"

extern "C" int VXAPI DllMain(void* /*instance*/, unsigned long /*reason*/, void* /*reserved*/) {
  return 1;
}

/* A MinGW host linked with the package's delay-load library, libVexilonDll.delay.a: it
   starts whether or not VexilonDll.dll can be found, and its exports are bound at their
   first call. Before that it checks that the DLL is there, as a host that can go on without
   it does: a delay-loaded DLL that is missing makes the first call raise exception
   0xC06D007E instead of returning.

   Exit codes: 0 the program started without the DLL loaded, and every call answered as
   expected; 1 a call answered otherwise, or the DLL was loaded at the start; 3 the DLL is not
   there, and the program said so and went on without it. */
#include <stdio.h>
#include <windows.h>

#include "VexilonDll.h"

int main(void) {
  unsigned char colors[VX_COLOR_BUFFER_SIZE];
  int ok;
  if (GetModuleHandleA("VexilonDll.dll") != NULL) {
    printf("VexilonDll.dll was loaded when the program started\n");
    return 1;
  }
  /* The search the first call makes; the DLL stays loaded for it. */
  if (LoadLibraryA("VexilonDll.dll") == NULL) {
    printf("VexilonDll.dll is not there: going on without it\n");
    return 3;
  }
  ok = vxAtoI("-42abc") == -42 && vxAtoF("3.5e2") == 350.0 &&
       vxGetColorDef(colors) == VX_COLOR_COUNT && colors[12] == 50;
  printf("VexilonDll.dll bound at the first calls: %s\n", ok ? "every call answered" : "FAIL");
  return ok ? 0 : 1;
}

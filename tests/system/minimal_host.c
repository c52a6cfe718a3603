/* A host as small as a host can be: no C runtime start-up and no exception handler of its
   own, so that a fault inside the DLL ends the process instead of being caught. It loads
   VexilonDll.dll by name, asks for one translation, writes what the record holds
   ("HasError=<n>" and "ErrorMessage=<text>" lines) to its standard output, and then checks
   every heap of the process with HeapValidate.
   Exit codes: 0 returned and every heap valid; 1 a heap is damaged; 2 the DLL or its export
   is missing; a fault ends it with the fault's code (0xC0000005 and the like). */
#include <windows.h>

#include "VexilonDll.h"

#define MAX_HEAPS 64

static void Write(HANDLE out, const char* text) {
  DWORD length = 0;
  DWORD written = 0;
  while (text[length] != '\0') ++length;
  WriteFile(out, text, length, &written, NULL);
}

static int EveryHeapValid(void) {
  HANDLE heaps[MAX_HEAPS];
  const DWORD count = GetProcessHeaps(MAX_HEAPS, heaps);
  DWORD i;
  if (count == 0 || count > MAX_HEAPS) return 0;
  for (i = 0; i < count; ++i) {
    if (!HeapValidate(heaps[i], 0, NULL)) return 0;
  }
  return 1;
}

/* The entry point the linker takes for a console program without start-up files. */
void mainCRTStartup(void) {
  static TranslationRequest request; /* zeros: no document needs to exist */
  static const char kDocument[] = "C:\\Signs\\front.vxn";
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HMODULE dll = LoadLibraryA("VexilonDll.dll");
  /* Through a pointer to a function without parameters, the generic kind that any function
     pointer may be cast to and back: GetProcAddress's own type is another function type. */
  PFN_GetVexilonTranslation translate =
      dll != NULL
          ? (PFN_GetVexilonTranslation)(void (*)(void))GetProcAddress(dll, "GetVexilonTranslation")
          : NULL;
  unsigned i;
  char flag[] = "HasError=0\r\n";
  if (translate == NULL) ExitProcess(2);
  for (i = 0; i < sizeof kDocument; ++i) request.FileIn[i] = kDocument[i];
  request.DrawingScale = 48.0;
  request.TextSize = 12.7;
  translate(&request);
  request.ErrorMessage[sizeof request.ErrorMessage - 1] = '\0';
  flag[9] = request.HasError == 1 ? '1' : request.HasError == 0 ? '0' : '?';
  Write(out, flag);
  Write(out, "ErrorMessage=");
  Write(out, request.ErrorMessage);
  Write(out, "\r\n");
  ExitProcess(EveryHeapValid() ? 0 : 1);
}

/* The reference of the translation benchmark: the Windows calls a translation requires,
   in the order GetVexilonTranslation makes them, written inline with nothing around them:
   the transmission file made and the request written into it, the registration read and
   cut after ".exe", the version resource read and its "FileVersion" judged, the hidden
   start through the shell, the polls with their 10 ms pauses, the answer read, the file
   deleted. What the DLL takes beyond this is what it adds. */
#include <windows.h>
#include <shellapi.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "TranslationRequest.h"

#define SECTION "Vexilon Transmission File"
#define TEXT_CAPACITY 256
#define PATH_CAPACITY 512
#define POLL_LIMIT 3000
#define POLL_PAUSE_MS 10

static void CutAfterExe(char* path) {
  size_t n = strlen(path);
  if (n <= 4) return;
  for (n -= 4; n >= 1; --n) {
    if (_strnicmp(path + n, ".exe", 4) == 0) {
      path[n + 4] = '\0';
      return;
    }
  }
}

static float ProgramVersion(const char* path) {
  float version = 1.0f;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &handle);
  void* block;
  WORD* entry = NULL;
  char* text = NULL;
  UINT length = 0;
  char subBlock[64];
  if (size == 0) return version;
  block = HeapAlloc(GetProcessHeap(), 0, size);
  if (block == NULL) return version;
  if (GetFileVersionInfoA(path, handle, size, block) &&
      VerQueryValueA(block, "\\VarFileInfo\\Translation", (void**)&entry, &length) && length >= 4) {
    sprintf(subBlock, "\\StringFileInfo\\%04x%04x\\FileVersion", entry[0], entry[1]);
    if (VerQueryValueA(block, subBlock, (void**)&text, &length)) version = (float)atof(text);
  }
  HeapFree(GetProcessHeap(), 0, block);
  return version;
}

int ReferenceTranslation(TranslationRequest* request) {
  char directory[MAX_PATH];
  char name[MAX_PATH];
  char parameters[MAX_PATH + 2];
  char scale[12];
  char size[12];
  char path[PATH_CAPACITY];
  char poll[TEXT_CAPACITY];
  DWORD pathSize = PATH_CAPACITY;
  HKEY key = NULL;
  int registered;
  int polls;
  int complete = 0;

  GetTempPathA(MAX_PATH, directory);
  GetTempFileNameA(directory, "VX", 0, name);
  sprintf(parameters, "\"%s\"", name);
  sprintf(scale, "%d", (int)request->DrawingScale);
  sprintf(size, "%d", (int)request->TextSize);
  WritePrivateProfileStringA(SECTION, "Command", "TranslateToISF", name);
  WritePrivateProfileStringA(SECTION, "File In", request->FileIn, name);
  WritePrivateProfileStringA(SECTION, "File Out", NULL, name);
  WritePrivateProfileStringA(SECTION, "Drawing Scale", scale, name);
  WritePrivateProfileStringA(SECTION, "Text Size", size, name);
  WritePrivateProfileStringA(SECTION, "Transmission Complete", "No", name);

  registered = RegOpenKeyExA(HKEY_CLASSES_ROOT, "Vexilon Sign\\shell\\open\\command", 0, KEY_READ,
                             &key) == ERROR_SUCCESS &&
               RegQueryValueExA(key, NULL, NULL, NULL, (BYTE*)path, &pathSize) == ERROR_SUCCESS;
  if (key != NULL) RegCloseKey(key);
  if (registered) {
    CutAfterExe(path);
    if (ProgramVersion(path) > 3.09 &&
        (INT_PTR)ShellExecuteA(NULL, "open", path, parameters, "", SW_HIDE) > 32) {
      for (polls = 0; !complete && polls < POLL_LIMIT; ++polls) {
        GetPrivateProfileStringA(SECTION, "Transmission Complete", "No", poll, sizeof poll, name);
        complete = strcmp(poll, "Yes") == 0;
        Sleep(POLL_PAUSE_MS);
      }
      GetPrivateProfileStringA(SECTION, "File Out", "", request->FileOut, TEXT_CAPACITY, name);
      GetPrivateProfileStringA(
          SECTION, "Error Message",
          complete ? "No responce file from Vexilon." : "Translation process ran out of time.",
          request->ErrorMessage, TEXT_CAPACITY, name);
    }
  }
  request->HasError = strlen(request->ErrorMessage) > 1;
  return DeleteFileA(name) != 0;
}

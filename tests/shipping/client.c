/* A host program built the way a host developer builds one: it includes the shipped
   VexilonDll.h, links against a shipped import library, so every export is bound by name
   when the program loads (no GetProcAddress), and calls every export with a checked
   result, a translation by the stand-in application included.

   One source, two builds for each architecture (32-bit x86, x64): with MinGW against
   libVexilonDll.dll.a, and freestanding with clang for the MSVC ABI against VexilonDll.lib
   (VX_CLIENT_FREESTANDING: no C library, its own entry point). It therefore uses no C library and
   no <windows.h>; the system functions it needs are declared below.

   The stand-in application is the vexilon-standin.exe next to the DLL; the program
   registers it for the length of the run. Prints one line per check and
   "N passed, M failed"; the exit code is 0 only when nothing failed. */
#include <stddef.h>

#include "VexilonDll.h"

/* ---- The system functions used, as the Windows API declares them ----
   On 64-bit Windows handles, sizes (SIZE_T) and message parameters (WPARAM, LPARAM) are 64
   bits wide and DWORD stays 32 (unsigned long is 32 bits there too); the predefined
   registry keys are negative 32-bit numbers widened with their sign. */

typedef void* Handle;
typedef unsigned long Dword;
typedef int Bool;
typedef size_t SizeT;
typedef size_t WParam;
typedef ptrdiff_t LParam;

#define VXC_STD_OUTPUT_HANDLE ((Dword)-11)
#define VXC_GENERIC_READ 0x80000000UL
#define VXC_GENERIC_WRITE 0x40000000UL
#define VXC_CREATE_ALWAYS 2UL
#define VXC_OPEN_EXISTING 3UL
#define VXC_FILE_ATTRIBUTE_NORMAL 0x80UL
#define VXC_INVALID_HANDLE ((Handle)-1)
#define VXC_INVALID_FILE_ATTRIBUTES 0xFFFFFFFFUL
#define VXC_GMEM_MOVEABLE 0x0002U
#define VXC_HKEY_CLASSES_ROOT ((Handle)(ptrdiff_t)(long)0x80000000UL)
#define VXC_KEY_WRITE 0x20006UL
#define VXC_REG_SZ 1UL
#define VXC_WM_CLOSE 0x0010U
#define VXC_MAX_PATH 260

Handle __stdcall GetStdHandle(Dword which);
Bool __stdcall WriteFile(Handle file, const void* bytes, Dword count, Dword* written,
                         void* overlapped);
Bool __stdcall ReadFile(Handle file, void* bytes, Dword count, Dword* read, void* overlapped);
Handle __stdcall CreateFileA(const char* name, Dword access, Dword share, void* security,
                             Dword disposition, Dword flags, Handle templateFile);
Bool __stdcall CloseHandle(Handle object);
Bool __stdcall DeleteFileA(const char* name);
Dword __stdcall GetFileAttributesA(const char* name);
Dword __stdcall GetTempPathA(Dword capacity, char* path);
unsigned __stdcall GetWindowsDirectoryA(char* path, unsigned capacity);
Handle __stdcall GetModuleHandleA(const char* name);
Dword __stdcall GetModuleFileNameA(Handle module, char* path, Dword capacity);
void __stdcall Sleep(Dword milliseconds);
void __stdcall ExitProcess(unsigned code);
Handle __stdcall GlobalAlloc(unsigned flags, SizeT bytes);
void* __stdcall GlobalLock(Handle block);
Bool __stdcall GlobalUnlock(Handle block);
Handle __stdcall GlobalFree(Handle block);
Bool __stdcall WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                          const char* file);

Handle __stdcall FindWindowA(const char* className, const char* title);
Bool __stdcall PostMessageA(Handle window, unsigned message, WParam wParam, LParam lParam);
unsigned __stdcall RegisterClipboardFormatA(const char* name);
Bool __stdcall OpenClipboard(Handle owner);
Bool __stdcall EmptyClipboard(void);
Handle __stdcall SetClipboardData(unsigned format, Handle block);
Bool __stdcall CloseClipboard(void);

long __stdcall RegCreateKeyExA(Handle key, const char* subKey, Dword reserved, char* className,
                               Dword options, Dword access, void* security, Handle* created,
                               Dword* disposition);
long __stdcall RegSetValueExA(Handle key, const char* name, Dword reserved, Dword type,
                              const unsigned char* data, Dword size);
long __stdcall RegCloseKey(Handle key);
long __stdcall RegDeleteTreeA(Handle key, const char* subKey);

#ifdef VX_CLIENT_FREESTANDING
/* What the compiler may call for block copies and clears, and the marker the MSVC ABI
   wants in a program that uses floating point. */
void* memset(void* target, int value, size_t size) {
  unsigned char* bytes = (unsigned char*)target;
  while (size-- > 0) *bytes++ = (unsigned char)value;
  return target;
}
void* memcpy(void* target, const void* source, size_t size) {
  unsigned char* to = (unsigned char*)target;
  const unsigned char* from = (const unsigned char*)source;
  while (size-- > 0) *to++ = *from++;
  return target;
}
int _fltused = 0;
#endif

/* ---- Small text helpers (no C library) ---- */

static unsigned TextLength(const char* text) {
  unsigned length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

static int SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

/* Appends text to the NUL-terminated buffer of the given capacity; 0 when it does not fit. */
static int Append(char* buffer, unsigned capacity, const char* text) {
  unsigned length = TextLength(buffer);
  while (*text != '\0') {
    if (length + 1 >= capacity) return 0;
    buffer[length++] = *text++;
  }
  buffer[length] = '\0';
  return 1;
}

static void Fill(void* target, unsigned char value, unsigned size) {
  unsigned char* bytes = (unsigned char*)target;
  unsigned i;
  for (i = 0; i < size; ++i) bytes[i] = value;
}

static void Print(const char* text) {
  Dword written = 0;
  WriteFile(GetStdHandle(VXC_STD_OUTPUT_HANDLE), text, TextLength(text), &written, 0);
}

static void PrintNumber(unsigned value) {
  char digits[12];
  int at = (int)sizeof digits - 1;
  digits[at] = '\0';
  do {
    digits[--at] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0);
  Print(digits + at);
}

static int ReadSmallFile(const char* name, char* bytes, unsigned capacity, Dword* size) {
  Handle file =
      CreateFileA(name, VXC_GENERIC_READ, 0, 0, VXC_OPEN_EXISTING, VXC_FILE_ATTRIBUTE_NORMAL, 0);
  Bool ok;
  if (file == VXC_INVALID_HANDLE) return 0;
  ok = ReadFile(file, bytes, capacity, size, 0);
  CloseHandle(file);
  return ok;
}

static int WriteSmallFile(const char* name, const char* text) {
  Handle file =
      CreateFileA(name, VXC_GENERIC_WRITE, 0, 0, VXC_CREATE_ALWAYS, VXC_FILE_ATTRIBUTE_NORMAL, 0);
  Dword written = 0;
  Bool ok;
  if (file == VXC_INVALID_HANDLE) return 0;
  ok = WriteFile(file, text, TextLength(text), &written, 0);
  return CloseHandle(file) && ok && written == TextLength(text);
}

/* ---- The checks ---- */

/* What every check may use: where the stand-in application is and the temporary
   directory, both with a trailing backslash where they are directories. */
typedef struct Context {
  char standin[VXC_MAX_PATH];
  char temp[VXC_MAX_PATH];
} Context;

static int CheckAtoI(const Context* context) {
  (void)context;
  return vxAtoI("  -42abc") == -42 && vxAtoI("4294967297") == 1 && vxAtoI("abc") == 0;
}

static int CheckAtoF(const Context* context) {
  (void)context;
  return vxAtoF("3.5e2") == 350.0 && vxAtoF("3,5") == 3.0 && vxAtoF("x") == 0.0;
}

static int CheckColorDef(const Context* context) {
  static const unsigned char white[3] = {255, 255, 255};
  static const unsigned char blue[3] = {50, 20, 225};
  unsigned char colors[VX_COLOR_BUFFER_SIZE + 1];
  unsigned i;
  (void)context;
  if (vxGetColorDef(0) != VX_COLOR_COUNT) return 0;
  Fill(colors, 0xA5, sizeof colors);
  if (vxGetColorDef(colors) != VX_COLOR_COUNT) return 0;
  for (i = 0; i < 3; ++i) {
    if (colors[6 + i] != white[i] || colors[12 + i] != blue[i]) return 0;
  }
  return colors[VX_COLOR_BUFFER_SIZE] == 0xA5;
}

/* The settings file is written for the check and removed again, so the default shows. */
static int CheckFontBase(const Context* context) {
  char settings[VXC_MAX_PATH];
  unsigned length;
  int written;
  int fromFile;
  (void)context;
  length = GetWindowsDirectoryA(settings, sizeof settings);
  if (length == 0 || length >= sizeof settings) return 0;
  if (!Append(settings, sizeof settings, "\\vexilon.ini")) return 0;
  written =
      WritePrivateProfileStringA("MicroStation Translation", "Font Base", "42", "vexilon.ini");
  fromFile = GetBaseVexilonFontNumberForMicroStation();
  DeleteFileA(settings);
  return written && fromFile == 42 && GetBaseVexilonFontNumberForMicroStation() == 160;
}

static int CheckPath(const Context* context) {
  char path[VX_PATH_BUFFER_SIZE];
  Fill(path, 'x', sizeof path);
  return GetVexilonPath(path) == 1 && SameText(path, context->standin);
}

/* Places a counted block on the clipboard as the host does, and reads the file back. */
static int CheckClipboard(const Context* context) {
  static const char data[] = "sign data\r\n";
  const unsigned size = sizeof data - 1;
  char fileName[VX_FILE_NAME_SIZE];
  char readBack[sizeof data];
  Dword readSize = 0;
  unsigned format = RegisterClipboardFormatA("Vexilon Client Data");
  Handle block = GlobalAlloc(VXC_GMEM_MOVEABLE, 4 + size);
  unsigned char* bytes;
  unsigned i;
  int result;
  int read;
  (void)context;
  if (format == 0 || block == 0) return 0;
  bytes = (unsigned char*)GlobalLock(block);
  if (bytes == 0) return 0;
  for (i = 0; i < 4; ++i) bytes[i] = (unsigned char)(size >> (8 * i));
  for (i = 0; i < size; ++i) bytes[4 + i] = (unsigned char)data[i];
  GlobalUnlock(block);
  if (!OpenClipboard(0)) {
    GlobalFree(block);
    return 0;
  }
  EmptyClipboard();
  if (SetClipboardData(format, block) == 0) {
    GlobalFree(block);
    CloseClipboard();
    return 0;
  }
  Fill(fileName, 'x', sizeof fileName);
  result = GetVexilonClipboardDataToSignFile(&format, fileName);
  CloseClipboard();
  if (result != 1) return 0;
  read = ReadSmallFile(fileName, readBack, sizeof readBack, &readSize);
  DeleteFileA(fileName);
  if (!read || readSize != size) return 0;
  for (i = 0; i < size; ++i) {
    if (readBack[i] != data[i]) return 0;
  }
  return 1;
}

/* A translation by the stand-in application: it writes <FileIn without extension>.isf. */
static int CheckTranslation(const Context* context) {
  TranslationRequest request;
  char expectedOut[VXC_MAX_PATH];
  int result;
  int translated;
  Fill(&request, 'x', sizeof request);
  request.FileIn[0] = '\0';
  expectedOut[0] = '\0';
  if (!Append(request.FileIn, sizeof request.FileIn, context->temp) ||
      !Append(request.FileIn, sizeof request.FileIn, "vexilon-client.vxn") ||
      !Append(expectedOut, sizeof expectedOut, context->temp) ||
      !Append(expectedOut, sizeof expectedOut, "vexilon-client.isf")) {
    return 0;
  }
  if (!WriteSmallFile(request.FileIn, "a sign document\r\n")) return 0;
  DeleteFileA(expectedOut);
  request.DrawingScale = 48.0;
  request.TextSize = 12.7;
  request.HasError = -1;
  result = GetVexilonTranslation(&request);
  translated = GetFileAttributesA(expectedOut) != VXC_INVALID_FILE_ATTRIBUTES;
  DeleteFileA(request.FileIn);
  DeleteFileA(expectedOut);
  return result != 0 && request.HasError == 0 && request.ErrorMessage[0] == '\0' &&
         SameText(request.FileOut, expectedOut) && translated;
}

/* Polls every 20 ms for at most 10 s until the application's main window is there (or,
   with present 0, gone); the window found, or null. */
static Handle WaitForMainWindow(int present) {
  unsigned polls;
  for (polls = 0; polls < 500; ++polls) {
    Handle window = FindWindowA("VexilonMain", 0);
    if ((window != 0) == (present != 0)) return window;
    Sleep(20);
  }
  return FindWindowA("VexilonMain", 0);
}

/* Without a running copy, RunVexilon starts the registered stand-in, whose main window
   then appears; the window is closed again. */
static int CheckRun(const Context* context) {
  Handle window = FindWindowA("VexilonMain", 0);
  (void)context;
  if (window != 0) {
    PostMessageA(window, VXC_WM_CLOSE, 0, 0);
    if (WaitForMainWindow(0) != 0) return 0;
  }
  RunVexilon();
  window = WaitForMainWindow(1);
  if (window == 0) return 0;
  PostMessageA(window, VXC_WM_CLOSE, 0, 0);
  return WaitForMainWindow(0) == 0;
}

typedef struct Check {
  const char* name;
  int (*run)(const Context* context);
} Check;

static const Check kChecks[] = {
    {"vxAtoI", CheckAtoI},
    {"vxAtoF", CheckAtoF},
    {"vxGetColorDef", CheckColorDef},
    {"GetBaseVexilonFontNumberForMicroStation", CheckFontBase},
    {"GetVexilonPath", CheckPath},
    {"GetVexilonClipboardDataToSignFile", CheckClipboard},
    {"GetVexilonTranslation", CheckTranslation},
    {"RunVexilon", CheckRun},
};

/* The stand-in next to the DLL this program loaded, registered as the application. */
static int Register(Context* context) {
  char command[VXC_MAX_PATH + 8];
  Handle key = 0;
  Dword length = GetModuleFileNameA(GetModuleHandleA("VexilonDll.dll"), context->standin,
                                    sizeof context->standin);
  long status;
  if (length == 0 || length >= sizeof context->standin) return 0;
  Print("VexilonDll.dll loaded from ");
  Print(context->standin);
  Print("\r\n");
  while (length > 0 && context->standin[length - 1] != '\\') --length;
  context->standin[length] = '\0';
  if (!Append(context->standin, sizeof context->standin, "vexilon-standin.exe")) return 0;

  command[0] = '\0';
  if (!Append(command, sizeof command, context->standin) ||
      !Append(command, sizeof command, " \"%1\"")) {
    return 0;
  }
  if (RegCreateKeyExA(VXC_HKEY_CLASSES_ROOT, "Vexilon Sign\\shell\\open\\command", 0, 0, 0,
                      VXC_KEY_WRITE, 0, &key, 0) != 0) {
    return 0;
  }
  status =
      RegSetValueExA(key, 0, 0, VXC_REG_SZ, (const unsigned char*)command, TextLength(command) + 1);
  RegCloseKey(key);
  return status == 0;
}

static int RunChecks(void) {
  Context context;
  unsigned passed = 0;
  unsigned failed = 0;
  unsigned i;
  Dword length;
  Fill(&context, 0, sizeof context);
  length = GetTempPathA(sizeof context.temp, context.temp);
  if (length == 0 || length >= sizeof context.temp || !Register(&context)) {
    Print("cannot set up: no temporary directory, DLL path or registration\r\n");
    RegDeleteTreeA(VXC_HKEY_CLASSES_ROOT, "Vexilon Sign");
    return 1;
  }
  for (i = 0; i < sizeof kChecks / sizeof kChecks[0]; ++i) {
    const int ok = kChecks[i].run(&context);
    Print(ok ? "pass " : "FAIL ");
    Print(kChecks[i].name);
    Print("\r\n");
    if (ok) {
      ++passed;
    } else {
      ++failed;
    }
  }
  RegDeleteTreeA(VXC_HKEY_CLASSES_ROOT, "Vexilon Sign");
  PrintNumber(passed);
  Print(" passed, ");
  PrintNumber(failed);
  Print(" failed\r\n");
  return failed == 0 ? 0 : 1;
}

#ifdef VX_CLIENT_FREESTANDING
void __cdecl ClientEntry(void) { ExitProcess((unsigned)RunChecks()); }
#else
int main(void) { return RunChecks(); }
#endif

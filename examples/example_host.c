/* example_host.c: a host of VexilonDll.dll in C that calls every export the way the host
   guide (host-guide.md, at the top of the package) recommends. CMakeLists.txt beside it
   builds it against the package this folder belongs to.

     example-host [FILE.vxn]   translates FILE.vxn (made a full path first; without it, the
                               sample front.vxn beside the program), saves a block of sign
                               data from the clipboard to a file, and prints what the small
                               services give
     example-host --run        brings the Vexilon application up (RunVexilon); with nothing
                               registered, it shows a box and waits until it is dismissed

   The Vexilon application, or the package's stand-in, must be registered first (host-guide.md,
   "Trying it with the stand-ins"). Exit code 0 when every step worked, else 1. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "VexilonDll.h"

#if VX_VERSION < VX_VERSION_NUMBER(1, 0, 0)
#error "example_host.c needs the VexilonDll.h of release 1.0.0 or later"
#endif

/* The name under which the Vexilon application registers its clipboard format; a host
   registers the same name and hands the DLL the number Windows gives for it. This is the
   name the package's stand-ins use. */
#define SIGN_DATA_FORMAT_NAME "Vexilon Sign Data"

/* Copies text into a buffer of the given capacity; 0 when it does not fit. */
static int CopyText(char* buffer, size_t capacity, const char* text) {
  const size_t length = strlen(text);
  if (length >= capacity) return 0;
  memcpy(buffer, text, length + 1);
  return 1;
}

/* GetVexilonTranslation blocks the calling thread until the Vexilon application answers,
   up to about 30 seconds. An interactive host calls it from a worker thread, so that its
   windows go on answering, and hands the outcome to the thread that owns them. */
static int TranslateSignDocument(const char* document) {
  TranslationRequest request;
  int deleted;
  memset(&request, 0, sizeof request);
  if (!CopyText(request.FileIn, sizeof request.FileIn, document)) {
    printf("translation: the path is longer than %u characters\n",
           (unsigned)(sizeof request.FileIn - 1));
    return 0;
  }
  request.DrawingScale = 48.0;
  request.TextSize = 12.7;

  /* The result says only whether the DLL deleted its transmission file again; it is not the
     translation's outcome. HasError is: when it is 1, ErrorMessage says why there is no
     translation, for the user. */
  deleted = GetVexilonTranslation(&request);
  if (request.HasError) {
    printf("translation: none: %s\n", request.ErrorMessage);
    return 0;
  }
  printf("translation: %s\n", request.FileOut);
  if (!deleted) printf("translation: its transmission file was left in the temporary directory\n");
  return 1;
}

/* Places a block of sign data on the clipboard as the Vexilon application does: a 32-bit
   little-endian count, then that many bytes. (The stand-in application places none, so
   the example plays that part.) */
static int PlaceSignData(UINT format, const char* data) {
  const size_t size = strlen(data);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4 + size);
  unsigned char* bytes = block != NULL ? (unsigned char*)GlobalLock(block) : NULL;
  size_t i;
  if (bytes == NULL) {
    if (block != NULL) GlobalFree(block);
    return 0;
  }
  for (i = 0; i < 4; ++i) bytes[i] = (unsigned char)(size >> (8 * i));
  memcpy(bytes + 4, data, size);
  GlobalUnlock(block);
  if (!OpenClipboard(NULL)) {
    GlobalFree(block);
    return 0;
  }
  EmptyClipboard();
  if (SetClipboardData(format, block) == NULL) {
    GlobalFree(block);
    CloseClipboard();
    return 0;
  }
  CloseClipboard(); /* the block is the clipboard's now */
  return 1;
}

/* Saves the clipboard's sign data to a new file. The host opens the clipboard and closes it
   again; the DLL only reads the block. A result of 0 has two causes, which the name buffer
   tells apart: untouched, no file was attempted (no data in the format, a block shorter than
   its count, no usable temporary directory); emptied, the file could not be made or written
   whole (and was removed). */
static int SaveSignData(void) {
  static const char untouched[] = "?";
  const UINT format = RegisterClipboardFormatA(SIGN_DATA_FORMAT_NAME);
  char fileName[VX_FILE_NAME_SIZE];
  int saved;
  if (format == 0 || !PlaceSignData(format, "FRONT ENTRANCE\r\n")) {
    printf("clipboard: no sign data could be placed on it\n");
    return 0;
  }
  if (!OpenClipboard(NULL)) {
    printf("clipboard: it cannot be opened\n");
    return 0;
  }
  CopyText(fileName, sizeof fileName, untouched);
  saved = GetVexilonClipboardDataToSignFile(&format, fileName);
  CloseClipboard();
  if (saved) {
    printf("clipboard: saved to %s\n", fileName);
    DeleteFileA(fileName); /* the host's file from now on; the example needs it no longer */
    return 1;
  }
  if (strcmp(fileName, untouched) == 0) {
    printf("clipboard: nothing saved: no sign data, or no usable temporary directory\n");
  } else {
    printf("clipboard: the file could not be written whole\n");
  }
  return 0;
}

/* The small services: they need no application. */
static int ShowServices(void) {
  char path[VX_PATH_BUFFER_SIZE];
  unsigned char colors[VX_COLOR_BUFFER_SIZE];
  const int count = vxGetColorDef(colors);
  int registered;
  printf("vxAtoI(\"-42abc\") = %d, vxAtoF(\"3.5e2\") = %g\n", vxAtoI("-42abc"), vxAtoF("3.5e2"));
  printf("colours: %d, colour 4 = %u %u %u\n", count, colors[12], colors[13], colors[14]);
  printf("font base: %d\n", GetBaseVexilonFontNumberForMicroStation());
  registered = GetVexilonPath(path) == 1;
  printf("Vexilon application: %s\n", registered ? path : "not registered");
  return count == VX_COLOR_COUNT && registered;
}

/* The full path of the sign document name, into path (at least MAX_PATH bytes). The DLL
   hands FileIn to the Vexilon application, which runs in a folder of its own: a relative
   name would name another file there, or none. */
static int FullPathOf(const char* name, char* path) {
  const DWORD length = GetFullPathNameA(name, MAX_PATH, path, NULL);
  return length != 0 && length < MAX_PATH;
}

/* The sample sign document beside this program, into path (at least MAX_PATH bytes). */
static int SampleBesideProgram(char* path) {
  const DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
  char* name;
  if (length == 0 || length >= MAX_PATH) return 0;
  name = strrchr(path, '\\');
  if (name == NULL) return 0;
  return CopyText(name + 1, (size_t)(path + MAX_PATH - (name + 1)), "front.vxn");
}

int main(int argc, char** argv) {
  char document[MAX_PATH];
  int ok;
  if (argc > 1 && strcmp(argv[1], "--run") == 0) {
    /* Without a running copy and without a registration, RunVexilon shows a modal box on
       the calling thread and returns once it is dismissed: call it from the thread that
       owns the host's windows, as for a box of the host's own. Under Wine's null graphics
       driver nobody can see the box to dismiss it, and the call does not return. */
    RunVexilon();
    return 0;
  }
  if (argc > 1 ? !FullPathOf(argv[1], document) : !SampleBesideProgram(document)) {
    printf("translation: no full path for %s\n", argc > 1 ? argv[1] : "front.vxn");
    return 1;
  }
  ok = ShowServices();
  ok = TranslateSignDocument(document) && ok;
  ok = SaveSignData() && ok;
  return ok ? 0 : 1;
}

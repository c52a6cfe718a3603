/* VexilonDll.dll: the functions a host calls to work with the Vexilon sign-design
   application installed on the same machine.

   Every function is exported under its plain name and uses the Windows API calling
   convention: stdcall in the 32-bit DLL (arguments on the stack, removed by the callee),
   the one x64 calling convention in the 64-bit DLL. Texts are 8-bit ANSI, NUL-terminated. Buffers
   belong to the host and must have at least the capacity given here; the DLL keeps nothing between
   calls. Usable from C (C89 on) and C++; needs no <windows.h>. */
#ifndef VEXILON_DLL_H
#define VEXILON_DLL_H

#include "TranslationRequest.h"

#if defined(_WIN64)
#define VXAPI /* x64 has one calling convention */
#elif defined(_WIN32)
#define VXAPI __stdcall
#else
#define VXAPI /* native unit-test build: the platform's own convention */
#endif

/* The version of this header and of the DLL it ships with: the numbers of the DLL's fixed
   file version (its "FileVersion" text is major.minor with two digits of minor, "1.00") and
   of the package's name (VexilonDll-1.0.0-win32). VX_VERSION is the three as one number,
   for a test at compile time:
     #if VX_VERSION >= VX_VERSION_NUMBER(1, 1, 0)
   The DLL a host loads at run time may be of another release: its version resource tells. */
#define VX_VERSION_MAJOR 1
#define VX_VERSION_MINOR 0
#define VX_VERSION_PATCH 0
#define VX_VERSION_NUMBER(major, minor, patch) ((major) * 10000 + (minor) * 100 + (patch))
#define VX_VERSION VX_VERSION_NUMBER(VX_VERSION_MAJOR, VX_VERSION_MINOR, VX_VERSION_PATCH)

/* Capacities the host's buffers must have. */
#define VX_PATH_BUFFER_SIZE 512 /* GetVexilonPath */
#define VX_FILE_NAME_SIZE 260   /* GetVexilonClipboardDataToSignFile */
#define VX_COLOR_COUNT 17       /* vxGetColorDef entries */
#define VX_COLOR_BUFFER_SIZE 51 /* vxGetColorDef: 17 x (red, green, blue) */

#ifdef __cplusplus
extern "C" {
#endif

/* Parses text as the C library's atol: leading blanks (space, tab, LF, VT, FF, CR),
   one optional sign, decimal digits. No overflow test: the value wraps modulo 2^32.
   Text without digits gives 0. */
int VXAPI vxAtoI(const char* text);

/* Parses text as the C library's atof in the decimal form, the full stop as decimal
   point whatever the locale. A value beyond double's range is an infinity of its sign,
   one below the smallest subnormal a zero of its sign. Text without a digit, and
   "inf"/"nan" texts, give 0.0. */
double VXAPI vxAtoF(const char* text);

/* Reads the Vexilon application's program path from its shell registration into path
   (at least VX_PATH_BUFFER_SIZE bytes): the registered command line, expanded first when
   it is stored as REG_EXPAND_SZ, cut right after its last ".exe". Returns 1 when a path
   was read; 0 otherwise (also for an expansion longer than 511 characters), and then path
   holds nothing usable (it is untouched when there is no registration). */
int VXAPI GetVexilonPath(char* path);

/* Asks the Vexilon application to translate the sign document request->FileIn (a path of
   at most 255 characters) with request->DrawingScale and request->TextSize, which are
   passed on with their fractions discarded. Blocks for as long as the application takes,
   up to about 30 seconds. The host owns the record; the DLL only reads FileIn,
   DrawingScale and TextSize.

   On return ErrorMessage holds the application's message or the reason why there is no
   translation (empty on success; at most 255 characters), and HasError is 1 when that
   message has more than one character, else 0. FileOut receives the translated file's path
   only when the application was started; otherwise it keeps what the host put there. A
   FileIn holding a line break is refused before anything is written or started.

   Returns 1 when the request's temporary transmission file was made and deleted again at
   the end; 0 when its deletion failed, or when no such file was made (the request was
   refused, or no temporary file could be made). */
int VXAPI GetVexilonTranslation(TranslationRequest* request);

/* Writes the data of the clipboard block in the format *format to a new temporary file
   (prefix "VX", in the user's temporary directory) and puts the file's full name into
   fileName (at least VX_FILE_NAME_SIZE bytes). The block is a 32-bit little-endian count
   N followed by N bytes; the file holds exactly those N bytes (N = 0 gives an empty
   file). The host must have opened the clipboard and closes it afterwards; the DLL never
   opens, closes or frees the clipboard or the block.
   Returns 1 when the file was written whole; from then on it is the host's.
   Returns 0 and leaves fileName untouched, with no file made, when the clipboard holds
   no data in the format, the data cannot be locked, the block is shorter than its count
   or the count exceeds the bytes that follow it, or the temporary directory is unknown,
   cannot be named in the ANSI code page (neither in full nor in its short form), or is
   longer than 246 characters (its trailing backslash counted).
   Returns 0 with fileName holding the empty text when the file could not be made,
   opened or written whole: the partial file is deleted. Should that deletion fail,
   fileName still names the file left behind. */
int VXAPI GetVexilonClipboardDataToSignFile(const unsigned int* format, char* fileName);

/* Writes the colour table into buffer (at least VX_COLOR_BUFFER_SIZE bytes): for entry i
   of the VX_COLOR_COUNT entries, red, green and blue at bytes 3i, 3i+1 and 3i+2. With a
   null buffer writes nothing. Returns VX_COLOR_COUNT (17) in every case. */
int VXAPI vxGetColorDef(unsigned char* buffer);

/* The base font number for the MicroStation translation: the key "Font Base" of the
   section "MicroStation Translation" of vexilon.ini in the Windows directory, parsed as
   vxAtoI parses; 160 when the file or the key is absent. Read afresh on every call. */
int VXAPI GetBaseVexilonFontNumberForMicroStation(void);

/* Brings the Vexilon application up for the user. A running copy (a top-level window of
   the class "VexilonMain") is brought to the foreground, and restored when minimised;
   nothing is started then, even without a registration. Otherwise the registered program
   (GetVexilonPath) is started shown, with no parameters; a failed start is silent. With
   no registration a modal information box on the calling thread tells the user that the
   application needs to be installed, and the call returns once it is dismissed. */
void VXAPI RunVexilon(void);

typedef void(VXAPI* PFN_RunVexilon)(void);
typedef int(VXAPI* PFN_GetVexilonPath)(char* path);
typedef int(VXAPI* PFN_GetVexilonTranslation)(TranslationRequest* request);
typedef int(VXAPI* PFN_vxAtoI)(const char* text);
typedef double(VXAPI* PFN_vxAtoF)(const char* text);
typedef int(VXAPI* PFN_GetVexilonClipboardDataToSignFile)(const unsigned int* format,
                                                          char* fileName);
typedef int(VXAPI* PFN_vxGetColorDef)(unsigned char* buffer);
typedef int(VXAPI* PFN_GetBaseVexilonFontNumberForMicroStation)(void);

#ifdef __cplusplus
}
#endif

#endif

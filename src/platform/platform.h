// The operating-system operations the DLL's logic needs, in the DLL's own terms.
//
// Two implementations exist: win32.cpp (the real DLL and vexhost, over the Windows API) and
// tests/fake_platform (the unit tests and fuzz targets). The seam is link-time: the logic
// includes only this header and never <windows.h>. operations.h lists every operation
// once, with whether it can fail; an operation added here goes into that list, win32.cpp
// and the fake together.
//
// Handles are opaque pointers. Every text is 8-bit ANSI, NUL-terminated unless a
// length says otherwise; the few wide texts (UTF-16, WideChar) serve to tell whether the
// ANSI code page can spell a path, and to spell a version text in it. Results keep the Windows
// meaning the callers rely on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

using RegistryKey = void*;   // HKEY
using WindowHandle = void*;  // HWND
using MemoryHandle = void*;  // HGLOBAL
using FileHandle = void*;    // HANDLE; kInvalidFile when not opened
using WideChar = char16_t;   // WCHAR: one UTF-16 code unit

extern const FileHandle kInvalidFile;

// Registry access right KEY_READ, and the flag that opens the 64-bit view of the registry
// from a 32-bit process (KEY_WOW64_64KEY).
constexpr std::uint32_t kKeyRead = 0x20019;
constexpr std::uint32_t kKey64BitView = 0x0100;

// Show states passed to the shell and to windows.
enum class ShowState : int { Hide = 0, Show = 5, Restore = 9 };

// ---- Registry -----------------------------------------------------------------------

// The predefined keys the logic opens sub-keys of.
enum class RegistryRoot {
  ClassesRoot,   // HKEY_CLASSES_ROOT: the machine's and the user's classes together
  LocalMachine,  // HKEY_LOCAL_MACHINE
  CurrentUser,   // HKEY_CURRENT_USER
};

// Opens subKey under root with options 0 and the given access. Returns 0 when opened, and
// then *key must be passed to CloseRegistryKey.
long OpenRegistryKey(RegistryRoot root, const char* subKey, std::uint32_t access, RegistryKey* key);

// The kinds of registry value the locator tells apart.
enum class ValueType {
  Text,            // REG_SZ
  ExpandableText,  // REG_EXPAND_SZ: holds %VARIABLE% references to expand before use
  Other,           // any other type (REG_BINARY, ...), read as bytes
};

// Reads the key's unnamed default value into buffer. *size holds the buffer's capacity
// in bytes on entry and the number of bytes written on return; *type receives the value's
// kind. Returns 0 when read; a value that does not fit is not read: kErrorMoreData, with
// *size the bytes it needs. The bytes written need not end with a terminating zero.
long QueryDefaultValue(RegistryKey key, char* buffer, std::uint32_t* size, ValueType* type);
constexpr long kErrorMoreData = 234;  // ERROR_MORE_DATA

void CloseRegistryKey(RegistryKey key);

// ---- Windows and the shell --------------------------------------------------------------

// A top-level window of the class, or null.
WindowHandle FindTopLevelWindow(const char* className);
void BringToForeground(WindowHandle window);
bool IsMinimised(WindowHandle window);

// ShellExecute with no owner window and the verb "open". Returns the shell's result as
// a signed integer: greater than 32 means started.
std::intptr_t ShellOpen(const char* file, const char* parameters, const char* directory,
                        ShowState state);

// A modal information box (no owner, an OK button); returns when dismissed.
void ShowInformationBox(const char* text, const char* caption);

// ---- Temporary files and files ---------------------------------------------------------

// Writes the temporary directory into buffer (capacity in bytes). Returns the length
// written without the terminator, 0 on failure; a result of capacity or more means
// the buffer was too small.
std::uint32_t GetTempDirectory(std::uint32_t capacity, char* buffer);

// Creates a new empty file with a unique name in directory, with the prefix and
// unique number 0, and writes its name into name (capacity kTempNameCapacity): the
// directory, a backslash if it lacks one, the prefix's first three characters, the unique
// number in hexadecimal and ".tmp". Returns that number (nonzero) on success, 0 on failure;
// then *error, when given, receives Windows' error code (ERROR_DIRECTORY for a folder that
// does not exist, ERROR_ACCESS_DENIED, ...).
std::uint32_t CreateTempFile(const char* directory, const char* prefix, char* name,
                             std::uint32_t* error = nullptr);

// Returns true when the file was deleted; otherwise *error, when given, receives Windows'
// error code (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ...).
bool DeleteFileNamed(const char* name, std::uint32_t* error = nullptr);

// Whether a file or a directory exists at path.
bool PathExists(const char* path);

// GetTempPathW: the temporary directory as the system spells it, into buffer (capacity in
// characters). Returns the length written without the terminator, 0 on failure; a result
// of capacity or more means the buffer was too small.
std::uint32_t GetWideTempDirectory(std::uint32_t capacity, WideChar* buffer);

// GetShortPathNameW: the short (8.3) form of the existing path, into buffer (capacity in
// characters). Returns the length written without the terminator; 0 on failure (nothing
// at path); capacity or more means the buffer was too small. Where the volume makes no
// short names, the path comes back as it is.
std::uint32_t GetShortPath(const WideChar* path, WideChar* buffer, std::uint32_t capacity);

// Spells text (at most kWidePathCapacity - 1 characters) in the ANSI code page, into
// buffer (capacity bytes), but only exactly: the spelling must read back as the same
// characters, with no best-fit or default character in place of one the code page lacks.
// Returns the length written without the terminator; 0 when there is no exact spelling,
// or it does not fit with its terminator (the buffer's contents are then undefined).
std::uint32_t SpellInAnsi(const WideChar* text, char* buffer, std::uint32_t capacity);

// Opens name for writing: no sharing, always created anew, sequential access.
// Returns kInvalidFile on failure.
FileHandle OpenFileForWriting(const char* name);

// Writes count bytes; *written receives the count actually written. Returns true on
// success (which may still have written fewer bytes than asked).
bool WriteToFile(FileHandle file, const void* bytes, std::uint32_t count, std::uint32_t* written);

// Returns true when closed.
bool CloseFile(FileHandle file);

// Opens the existing file name for reading, sharing it with other readers only: while it
// is open nobody can write, rename or delete the file, and a file that another holds open
// for writing is not opened. Returns kInvalidFile on failure; an opened file is closed with
// CloseFile.
FileHandle OpenFileForReading(const char* name);

// Reads up to count bytes at offset from the start of the file, without moving or using a
// file position; *read receives the count read, fewer at the file's end. Returns true on
// success; false also when offset lies at or past the end.
bool ReadFromFile(FileHandle file, std::uint32_t offset, void* buffer, std::uint32_t count,
                  std::uint32_t* read);

// ---- Profile (INI) files -----------------------------------------------------------------

// Sets key in section of file; a null value removes the key. A file named without a
// directory is looked up where the platform keeps such files (the Windows directory).
// Returns true on success.
bool WriteProfileText(const char* section, const char* key, const char* value, const char* file);

// Reads key from section of file into buffer (capacity bytes), or fallback when the
// key is absent. Returns the number of characters copied, without the terminator; the
// text is always terminated within the buffer.
std::uint32_t ReadProfileText(const char* section, const char* key, const char* fallback,
                              char* buffer, std::uint32_t capacity, const char* file);

// ---- Environment -------------------------------------------------------------------------

// ExpandEnvironmentStringsA: text with each %VARIABLE% of the process's environment
// replaced by its value (unknown names stay as they are), into buffer (capacity bytes).
// Returns the characters the expansion needs, its terminator included, 0 on failure; a
// result above capacity means it did not fit, and the buffer holds nothing usable.
std::uint32_t ExpandEnvironmentText(const char* text, char* buffer, std::uint32_t capacity);

// ---- Languages and the text of a version resource --------------------------------------

// The languages (LANGIDs) of the calling thread's locale, of the user's default locale and
// of the system's default locale: where a resource asked for in no particular language is
// looked for.
struct Languages {
  std::uint16_t thread = 0;
  std::uint16_t user = 0;
  std::uint16_t system = 0;
};
Languages GetLanguages();

// WideCharToMultiByte in the ANSI code page, with its best fit and its default character,
// as the system's version reader spells a version text: the first `units` UTF-16 code units
// of text (a terminator among them is converted like any other unit) into buffer (capacity
// bytes, not terminated). Returns the bytes written; 0 when units is 0, or the bytes do not
// fit. kMostAnsiBytesPerUnit bytes a unit always fit.
std::uint32_t ConvertToAnsi(const WideChar* text, std::uint32_t units, char* buffer,
                            std::uint32_t capacity);
constexpr std::uint32_t kMostAnsiBytesPerUnit = 3;  // UTF-8: three bytes for a unit

// ---- Heap -----------------------------------------------------------------------------------

// A heap block of size bytes, or null. Released with ReleaseMemory.
void* AllocateMemory(std::size_t size);
void ReleaseMemory(void* block);

// ---- Clipboard and global memory -----------------------------------------------------------

// The clipboard's data in the format, or null. The caller has opened the clipboard;
// the handle stays the clipboard's.
MemoryHandle GetClipboardBlock(std::uint32_t format);

// GlobalLock / GlobalUnlock / GlobalSize of the handle.
void* LockMemory(MemoryHandle block);
void UnlockMemory(MemoryHandle block);
std::size_t MemorySize(MemoryHandle block);

// ---- Time -------------------------------------------------------------------------------------

void Pause(std::uint32_t milliseconds);

// ---- Windows that may not answer ------------------------------------------------------------

// Whether the thread of window answers a message that asks nothing (WM_NULL) within
// milliseconds; at once false for a thread that Windows already counts as hung. Never
// waits longer.
bool WindowAnswers(WindowHandle window, std::uint32_t milliseconds);

// ShowWindowAsync: asks window's thread to take the show state, without waiting for it.
void ShowWindowWithoutWaiting(WindowHandle window, ShowState state);

// ---- Registrations the ANSI code page cannot spell -----------------------------------------

// RegQueryValueExW: the key's unnamed default value as the registry holds it, into buffer.
// *size holds the buffer's capacity in bytes on entry and the number of bytes written on
// return (text: two bytes a character); *type receives the value's kind. Returns 0 when
// read; a value that does not fit is not read: kErrorMoreData, with *size the bytes it
// needs. The text written need not end with a terminating zero.
long QueryDefaultValueWide(RegistryKey key, WideChar* buffer, std::uint32_t* size, ValueType* type);

// ExpandEnvironmentStringsW: text with each %VARIABLE% of the process's environment replaced
// by its value (unknown names stay as they are), into buffer (capacity characters). Returns
// the characters the expansion needs, its terminator included, 0 on failure; a result above
// capacity means it did not fit, and the buffer holds nothing usable.
std::uint32_t ExpandWideEnvironmentText(const WideChar* text, WideChar* buffer,
                                        std::uint32_t capacity);

// Capacities of the Windows names the logic handles.
constexpr std::size_t kTempDirectoryCapacity = 260;  // MAX_PATH
constexpr std::size_t kTempNameCapacity = 260;       // MAX_PATH
// The longest wide path the DLL spells in ANSI (the temporary directory, its short form),
// in characters with the terminator.
constexpr std::size_t kWidePathCapacity = 260;  // MAX_PATH

// The prefix of every temporary file the DLL makes.
constexpr char kTempFilePrefix[] = "VX";

// Capacity of every text read from a profile file: at most 255 characters and the
// terminator.
constexpr std::uint32_t kProfileTextCapacity = 256;

}  // namespace platform

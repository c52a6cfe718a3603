// Finding the Vexilon application's program file: its shell registration, read as the
// DLL reads it, and the program path taken from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace application {

// Capacity of a program path buffer; the registered command line is read only if it
// fits with its terminating zero.
constexpr std::size_t kProgramPathCapacity = 512;

// The application's shell registration under HKEY_CLASSES_ROOT; its default value is
// a command line that begins with the program path. The machine's and the user's halves
// of HKEY_CLASSES_ROOT hold it under kClassesSubKey.
#define VX_REGISTRATION_KEY "Vexilon Sign\\shell\\open\\command"
constexpr char kRegistrationKey[] = VX_REGISTRATION_KEY;
constexpr char kClassesSubKey[] = "Software\\Classes\\" VX_REGISTRATION_KEY;
#undef VX_REGISTRATION_KEY

// The longest command line a registration stored as expandable text (REG_EXPAND_SZ) may
// expand to: with its terminator it must fit in a program path buffer. A longer one makes
// the registration unusable, as a stored text too long for the buffer does.
constexpr std::size_t kLongestExpandedCommandLine = kProgramPathCapacity - 1;

// Where a registration is read. The DLL reads HKEY_CLASSES_ROOT, which shows the user's
// classes over the machine's; the two halves, and on 64-bit Windows the 64-bit view of a
// 32-bit process, are read apart only to tell where a registration comes from.
enum class RegistrationSource {
  ClassesRoot,       // HKEY_CLASSES_ROOT, in the registry view of the calling process
  ClassesRoot64Bit,  // HKEY_CLASSES_ROOT in the 64-bit view (KEY_WOW64_64KEY)
  MachineClasses,    // HKEY_LOCAL_MACHINE\Software\Classes
  UserClasses,       // HKEY_CURRENT_USER\Software\Classes
};

// How far reading a registration got.
enum class RegistrationStatus {
  NoKey,            // the key cannot be opened
  Unreadable,       // the key has no default value, or it cannot be read
  TooLong,          // with its terminator the value needs more than kProgramPathCapacity bytes
  ExpansionFailed,  // expandable text whose expansion fails, or is longer than
                    // kLongestExpandedCommandLine characters
  Found,            // path holds the program path
};

// What the locator found, as LocateProgram makes it: every text terminated within its
// buffer. (The texts have no initialiser of their own, so that the compiler does not make
// the whole structure from an image of it.)
struct ProgramLocation {
  RegistrationSource source = RegistrationSource::ClassesRoot;
  RegistrationStatus status = RegistrationStatus::NoKey;
  platform::ValueType type = platform::ValueType::Other;  // from Unreadable on: as read
  std::uint32_t valueBytes = 0;  // from TooLong on: the bytes the value holds
  // From ExpansionFailed on: the value as read, terminated where the registry's bytes end
  // (or at their first zero).
  char commandLine[kProgramPathCapacity];
  // On Found: the command line expanded (expandable text), or as read (any other type).
  char expanded[kProgramPathCapacity];
  // On Found: the program path, the expanded command line cut after its last ".exe".
  char path[kProgramPathCapacity];

  bool Found() const { return status == RegistrationStatus::Found; }
};

// Reads the registration from source: opens the key with KEY_READ, reads its default value
// within kProgramPathCapacity bytes, terminates it, expands expandable text, and cuts the
// result after its last ".exe" (TrimAfterExe). The key is closed before it returns.
ProgramLocation LocateProgram(RegistrationSource source = RegistrationSource::ClassesRoot);

// Whether path is a full path: a drive letter, a colon and a backslash ("C:\..."), or a
// share ("\\server\share..."); Windows takes a slash for a backslash in both. Any other
// path Windows looks up relative to places that whoever can write a file may choose: a
// bare name ("Vexilon.exe") or a relative path ("app\Vexilon.exe", ".\Vexilon.exe") in the
// current folder, the program's folder and the search path, "C:Vexilon.exe" in the current
// folder of drive C:, "\Vexilon.exe" on the current drive. Such a path (a path that keeps
// its opening quotation mark among them) names no program: the DLL neither reads nor
// starts a file by it.
bool IsFullyQualifiedPath(const char* path);

// Replaces the terminated command line in commandLine (kProgramPathCapacity bytes) by its
// expansion in the process's environment (each %VARIABLE% by its value). Returns false,
// leaving nothing usable, when the expansion fails or is longer than
// kLongestExpandedCommandLine characters.
bool ExpandCommandLine(char (&commandLine)[kProgramPathCapacity]);

// Ends text right after its last ".exe" (any case). Positions are tested from the end;
// position 0 is never tested, so a text of four characters or fewer, and one in which
// ".exe" stands only at the start, stay whole, as does one without ".exe".
void TrimAfterExe(char* text);

}  // namespace application

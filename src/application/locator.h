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

// How the program path is spelt in the ANSI code page. The registry hands a text value out
// in ANSI with best-fit letters where the code page has none ("Lodz" for "Łódź"), and such a
// spelling names another file, or none.
enum class PathSpelling {
  AsRead,       // as the ANSI reading gives it: the code page spells the registered program path
                // exactly, or it is no text (another type), longer than any path, or unreadable
                // as wide text
  ShortForm,    // the code page cannot spell it: path is the program file's short (8.3) path
  Unspellable,  // the code page spells neither it nor a short path of it (there is no file,
                // or the volume makes no short names): path is the ANSI reading, which names
                // another file or none, and which the DLL neither reads nor starts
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
  // On Found: the program path, the expanded command line cut after its last ".exe", or
  // its short path (spelling).
  char path[kProgramPathCapacity];
  // On Found: how path is spelt; and the registered program path as the registry holds it,
  // read again as wide text (expanded, cut after its last ".exe"), or empty when it was not
  // read so (another type, unreadable, longer than any path).
  PathSpelling spelling = PathSpelling::AsRead;
  platform::WideChar widePath[platform::kWidePathCapacity];

  bool Found() const { return status == RegistrationStatus::Found; }
  // Whether path names the registered program (Found, and not Unspellable): only then does
  // the DLL read or start a file by it.
  bool NamesProgram() const { return Found() && spelling != PathSpelling::Unspellable; }
};

// Reads the registration from source: opens the key with KEY_READ, reads its default value
// within kProgramPathCapacity bytes, terminates it, expands expandable text, and cuts the
// result after its last ".exe" (TrimAfterExe). A text value is read again as wide text, the
// same way, to tell whether the code page spells the program path; where it does not, the
// path taken is the program's short path (PathSpelling). The key is closed before it
// returns.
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
void TrimAfterExe(platform::WideChar* text);

}  // namespace application

// vexhost doctor: an installation check that walks every step the DLL takes and says what
// it found and how to mend it. The checks ask the logic that vexhost is built with (the
// DLL's own sources, over the same Windows platform layer) what the DLL finds at each step,
// and read with the Windows API only what the logic has no reader for (a program file's
// header, a window's state, the settings file's key names). The cross-check calls the
// loaded DLL's exports and says whether that DLL answers as these rules do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VexilonDll.h"
#include "application/locator.h"
#include "application/version_probe.h"
#include "host.h"
#include "services/font_base.h"

namespace doctor {

enum class Status { Ok, Warn, Fail };

// One line of the report. Texts are UTF-8; fix is empty when the status is Ok.
struct Check {
  explicit Check(const char* checkName) : name(checkName) {}
  const char* name;  // "dll", "registration", ...
  Status status = Status::Ok;
  std::string found;
  std::string fix;
  // The command that carries the fix out, for a Windows command prompt (cmd.exe), exactly
  // as it is to be typed there; empty when the fix has none.
  std::string command;
};

// The registration that the fixes store when the one in use does not lead to the program:
// the command line, where it goes, what the DLL would take from it, and the "reg add"
// command that stores it.
struct RegistrationProposal {
  enum class Basis {
    None,                // no registration to mend and no program file found
    InUse,               // the registration in use, its form mended: the path unquoted, of a
                         // type that expands its variables, cut after ".exe", "%1" quoted
    ProgramW6432,        // the same with %ProgramW6432% in place of %ProgramFiles%: the
                         // 64-bit programs' folder, for 32-bit and 64-bit hosts alike
    InstallationFolder,  // a program file in an installation folder, by its full path
  };
  Basis basis = Basis::None;
  std::string commandLine;        // ANSI, as stored
  bool expandable = false;        // stored as REG_EXPAND_SZ
  std::string path;               // ANSI: the program path the DLL would take from it here
  bool reachesProgram = false;    // a file, not a folder, is at path
  const char* classes = nullptr;  // kMachineClasses or kUserClasses
  std::string command;            // UTF-8: the "reg add" command; empty on None
  // UTF-8: where it goes, as a fix says it: "in the machine's classes (a command prompt run
  // as administrator)", "in the user's classes".
  std::string where;
};

// The program started as the DLL starts it (the registered path, through the shell, hidden,
// no parameters) and watched for a short, bounded time, then ended again.
struct StartProbe {
  enum class Outcome {
    NotStarted,  // the shell started nothing: error says why
    Unwatched,   // the shell reports a start, but gives no process to watch
    Exits,       // the process ended while watched: exitCode, after seconds
    StaysUp,     // the process still ran when the watch ended, after seconds
  };
  Outcome outcome = Outcome::NotStarted;
  DWORD error = 0;
  DWORD exitCode = 0;
  double seconds = 0;
  bool window = false;  // StaysUp: it showed a window of the main window's class
};

// What the checks share: the DLL as loaded and its exports (null when missing or when the
// DLL is not loaded), and what the logic finds by the rules vexhost is built with.
struct Findings {
  const DllLoad& dll;
  PFN_GetVexilonPath getPath = nullptr;
  PFN_vxAtoF atof = nullptr;
  PFN_GetBaseVexilonFontNumberForMicroStation fontBase = nullptr;
  PFN_GetVexilonTranslation translate = nullptr;
  // The registration as the DLL reads it (HKEY_CLASSES_ROOT), and the program path in it.
  application::ProgramLocation location = {};
  // The version resource of the program file at location.path; NoResource without a path.
  application::ProgramVersion version = {};
  // vexilon.ini's "Font Base", and the number the DLL makes of it.
  services::FontBaseSetting fontBaseSetting = {};
  // The two halves of HKEY_CLASSES_ROOT, read apart, to tell where a registration is.
  application::ProgramLocation machineClasses = {};
  application::ProgramLocation userClasses = {};
  // What the fixes register (ProposeRegistration).
  RegistrationProposal proposal = {};
  // The program's start, watched: made when no copy runs, or with --translate, and only
  // when a file is at the program path.
  std::optional<StartProbe> startProbe = std::nullopt;

  // Why a step that needs the export is not known: "the DLL is not loaded" or "the DLL has
  // no NAME".
  std::string WithoutExport(const char* name) const {
    return dll.module == nullptr ? "the DLL is not loaded" : std::string("the DLL has no ") + name;
  }
};

// ---- The architecture ---------------------------------------------------------------------

// vexhost is built for the DLL's architecture, since a process loads a DLL of its own
// architecture only: "32-bit" or "64-bit", and the package that holds such a DLL ("win32",
// "win64"; VX_PACKAGE_ARCH comes from the build).
constexpr bool kIs64Bit = sizeof(void*) == 8;
constexpr const char* kBits = kIs64Bit ? "64-bit" : "32-bit";
constexpr const char* kPackageArch = VX_PACKAGE_ARCH;

// ---- The checks, in the order they are made ------------------------------------------

// The DLL's file, its FileVersion and its eight exports.
Check CheckDll(const Findings& findings);
// The registration under HKEY_CLASSES_ROOT, where it comes from, its value and the path
// the DLL takes from it.
Check CheckRegistration(const Findings& findings);
// The program file at the program path: kind, version, and whether a translation asks it.
// Needs GetVexilonPath (a DLL without it takes no path). Without a path, or with one that is
// not a full path (which the DLL never looks up), its fix is the registration's.
std::optional<Check> CheckProgram(const Findings& findings, const Check& registration);
// A running copy's main window, and what RunVexilon would do: without one, whether the
// program stays up when started (findings.startProbe). Its fixes for a program path that
// leads to no program are those of the registration and program checks.
Check CheckRunningCopy(const Findings& findings, const Check& registration,
                       const std::optional<Check>& program);
// The temporary directory, its limits, and a "VX" file made and deleted there.
Check CheckTempDirectory(const Findings& findings);
// vexilon.ini's "Font Base" and what the DLL returns for it.
Check CheckFontBase(const Findings& findings);
// Whether the loaded DLL's GetVexilonPath, GetBaseVexilonFontNumberForMicroStation and
// vxAtoF (of the program's FileVersion text) answer as the rules vexhost is built with.
// Needs at least one of these exports.
std::optional<Check> CrossCheck(const Findings& findings);
// A real translation of document (a full path) through the DLL. Needs
// GetVexilonTranslation. Where its ErrorMessage is one that an earlier check explains, the
// fix is that check's; a translation that ran out of time is laid to the start probe's
// outcome.
std::optional<Check> CheckTranslation(const Findings& findings, const char* document,
                                      const std::vector<Check>& earlier);

// ---- What the fixes rest on ----------------------------------------------------------

// The registration the fixes store: the one in use with its form mended when that leads to
// a program file; else, for a 32-bit host on 64-bit Windows, the same through
// %ProgramW6432%; else a program file in an installation folder ("Vexilon\Vexilon.exe" in
// the program folders); else the one in use with its form mended, leading nowhere; else
// none. It goes to the classes where the registration in use is (the machine's when there
// is none, or when HKEY_CLASSES_ROOT does not show the user's). Needs location,
// machineClasses and userClasses.
RegistrationProposal ProposeRegistration(const Findings& findings);

// Whether the registration in use comes from the user's classes: they hold it, and
// HKEY_CLASSES_ROOT shows them over the machine's (Windows does; Wine 8 does not).
bool RegistrationFromUser(const Findings& findings);

// Starts the program at programPath as the DLL does, watches it and ends what it started.
StartProbe ProbeStart(const char* programPath);

// "stays up when started (its window after 0.21 s)", "ends 0.05 s after its start, with
// exit code 1", ... (UTF-8).
std::string DescribeStartProbe(const StartProbe& probe);

// The proposal as a fix says it: "Register '...' as REG_EXPAND_SZ in the machine's classes
// (...): ..." (UTF-8); "" on None.
std::string DescribeProposal(const RegistrationProposal& proposal);

// Where an installer puts the program ("Vexilon\Vexilon.exe" under each program folder of
// this process's environment, the 64-bit one first), ANSI: the files ProposeRegistration
// looks for.
std::vector<std::string> InstallationFolderPrograms();

// Whether a file (not a folder) is at path (ANSI), a full path (IsFullyQualifiedPath): any
// other names no file, as for the DLL, and nothing is looked up in the current folder.
bool IsFile(const char* path);

// What the folder of path (ANSI) is to it, in UTF-8: "the folder 'C:\Vexilon' does not
// exist", "the folder 'C:\Vexilon' holds no 'Vexilon.exe'".
std::string DescribeFolderOf(const char* path);

// What a file's header says it is: no file to read, no Windows program file, or one for a
// processor; *library, when given, says whether it is a DLL.
enum class ProgramKind { Unreadable, NotWindows, Windows32, Windows64, WindowsOther };
ProgramKind ReadProgramKind(const char* path, bool* library = nullptr);

// The processes whose program file is programPath (ANSI; by its name where the full path
// cannot be read).
std::vector<DWORD> ProcessesOf(const char* programPath);

// The fix for a program that ends at its start, or that the shell cannot start: how to see
// why, with its exit code (UTF-8).
std::string WhyItEndsFix(const char* programPath, const StartProbe& probe);

// ---- Registrations as read -------------------------------------------------------------

// How far reading a registration got: its key, a default value, and the command line in
// it (a value too long for the DLL's buffer is not read).
bool HasKey(const application::ProgramLocation& location);
bool HasValue(const application::ProgramLocation& location);
bool HasCommandLine(const application::ProgramLocation& location);

// Whether two sources hold the same registration: the same value read the same way.
bool SameRegistration(const application::ProgramLocation& a, const application::ProgramLocation& b);

// The names of the %VARIABLE% references in text, and whether one is set here.
std::vector<std::string> VariablesIn(const std::string& text);
bool IsVariableSet(const std::string& name);

// The command line without the quotation marks around its program path.
std::string Unquoted(const std::string& commandLine);

// ---- Commands for a Windows command prompt ----------------------------------------------

// The machine's and the user's halves of HKEY_CLASSES_ROOT, as reg.exe names them.
constexpr char kMachineClasses[] = "HKLM\\Software\\Classes";
constexpr char kUserClasses[] = "HKCU\\Software\\Classes";

// text (UTF-8) as one argument of a program's command line typed at a command prompt, as
// the program's C runtime reads it back: in quotation marks (blanks and all), inner
// quotation marks escaped; each %VARIABLE% reference written %"VARIABLE"%, which the
// prompt does not expand (it names no variable) and the runtime reads as %VARIABLE%; and
// cmd's own special characters, where cmd sees them outside quotation marks, escaped.
std::string PromptArgument(const std::string& text);

// "reg add" of the registration's default value under classes: commandLine (ANSI) as
// REG_EXPAND_SZ or REG_SZ, replacing what is there (/f); in the 32-bit registry view with
// view32.
std::string RegAddCommand(const char* classes, const std::string& commandLine, bool expandable,
                          bool view32 = false);

// ---- Texts ------------------------------------------------------------------------------

// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ANSI text (the system's code page: paths, registry values, the DLL's messages), and wide
// text (UTF-16, as the logic's platform::WideChar holds it), as UTF-8; length bounds the
// text when given.
std::string FromAnsi(const char* text);
std::string FromAnsi(const char* text, std::size_t length);
std::string FromWide(const char16_t* text);

// The text of a Windows error code, without its line end, formatted with its inserts
// ignored; each insert ("%1") is then replaced by subject (UTF-8), or by "it" without one.
std::string ErrorText(DWORD error, const std::string& subject = std::string());

// text as one argument of a Windows command line (quoted, inner quotation marks and the
// backslashes before them escaped), for the commands a fix gives.
std::string CommandLineArgument(const std::string& text);

// "FileVersion '3.10' (string table 040904e4)", or what is missing, in UTF-8.
std::string DescribeFileVersion(const application::ProgramVersion& version);

// Which length of a damaged version block is wrong, and by how much: "its root's length,
// 65535 bytes, is more than the 1524 read"; or which number on the program file's path to
// its version resource is: "its data entry ... points outside the program's sections".
std::string DescribeDamage(const application::ProgramVersion& version);

// ---- Output -----------------------------------------------------------------------------

// The checks, one line each and a fix line under each warn and FAIL, with its command on a
// line of its own ("      > COMMAND"), in the ANSI code page (or as wide text on a
// console); when a fix has a command, a first line says that the commands are for a
// Windows command prompt.
void PrintText(const Check* checks, std::size_t count);
// The checks as one JSON document (UTF-8): the members check, status, found, fix and
// command (a string, or null).
void PrintJson(const Check* checks, std::size_t count);

}  // namespace doctor

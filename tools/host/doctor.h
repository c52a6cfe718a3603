// vexhost doctor: an installation check that says, for each step the DLL takes, what the
// DLL will do on this machine, and how to mend what keeps it from working.
//
// It works in three stages. The probes (doctor_probes.cpp) ask the logic that vexhost is
// built with (the DLL's own sources, over the same Windows platform layer) what it finds
// at each step, and read with the Windows API only what the logic has no reader for (a
// window's state, the environment's raw text); each fills its part of Findings. One table of rules
// (doctor_rules.cpp) then gives each check its verdict: the first row of the check whose condition
// holds gives the status, what was found, the fix and the fix's actions, as texts with {fields}
// (doctor_fields.cpp) filled in from the findings. One printer writes the verdicts as text or as
// JSON; --fix applies the actions (doctor_fixes.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VexilonDll.h"
#include "application/locator.h"
#include "application/version_probe.h"
#include "host.h"
#include "services/font_base.h"
#include "temp_files/temp_directory.h"
#include "translation/messages.h"
#include "translation/transmission_file.h"
#include "translation/version_gate.h"

namespace doctor {

// Not checked: the doctor cannot know what the DLL will do there (it was not asked to
// start anything, or the DLL is not loaded); never taken for ok.
enum class Status { Ok, Warn, Fail, NotChecked };

// One step of a fix, typed at a command prompt as CommandOf writes it, or applied by --fix
// through the registry and file API.
struct Action {
  enum class Kind {
    Register,     // the registration's default value under the classes `name`
    SetVariable,  // the variable `name` of the user's environment (HKCU\Environment)
    MakeFolder,   // the folder `value`, with the folders above it
    EndProcess,   // the process `process`, by force (not applied by --fix)
  };
  Kind kind = Kind::MakeFolder;
  std::string name;
  std::string value;        // ANSI: the command line, the variable's value, the folder
  bool expandable = false;  // Register: stored as REG_EXPAND_SZ
  bool view32 = false;      // Register: in the 32-bit view of the registry
  DWORD process = 0;
  bool force = false;  // EndProcess: without asking it to close first
};
using Actions = std::vector<Action>;

// One line of the report; texts in UTF-8.
struct Verdict {
  const char* check = "";
  Status status = Status::Ok;
  std::string found;
  std::string fix;     // empty when ok
  Actions actions;     // what the fix's command does; empty when it has none
  std::string answer;  // the ErrorMessage (UTF-8) a translation gives for this finding, or ""
};

// What a file's header says it is, as the DLL's own reader found it.
enum class ProgramKind {
  Unreadable,    // no file to read
  NotWindows,    // no Windows program (no "MZ", a DOS program)
  Windows16,     // a 16-bit Windows program (an NE image)
  Windows32,     // a PE image for x86
  Windows64,     // a PE image for x64
  WindowsOther,  // a PE image for another processor
};
ProgramKind KindOf(const application::ImageCheck& image);

// The registration the fixes store when the one in use does not lead to the program.
struct RegistrationProposal {
  enum class Basis {
    None,                // nothing to propose
    InUse,               // the registration in use with its form mended (unquoted, cut after
                         // ".exe", "%1" quoted, expandable where it holds variables) and, on
                         // 64-bit Windows, its program folders named alike for both kinds of
                         // host (%ProgramW6432%, %ProgramFiles(x86)%)
    OtherFolder,         // the same, through the program folder of the other kind of host
    ShortPath,           // the program file's short (8.3) path
    InstallationFolder,  // a program file where an installer puts it, by its full path
  };
  Basis basis = Basis::None;
  std::string commandLine;        // ANSI, as stored
  bool expandable = false;        // stored as REG_EXPAND_SZ
  std::string path;               // ANSI: the program path the DLL takes from it here
  bool reachesProgram = false;    // a file is at path
  const char* classes = nullptr;  // kMachineClasses or kUserClasses
};

// The program started as the DLL starts it, watched for a short, bounded time, then ended.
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

// One call answered by the loaded DLL and by the rules vexhost is built with (UTF-8).
struct Comparison {
  std::string call;  // "GetVexilonPath", "vxAtoF('3.10')"
  std::string dll;
  std::string rules;
  bool same;
};

// What the run was asked to do.
struct Options {
  const char* document = nullptr;  // --translate: a full path
  bool start = false;              // --start, or --translate
  bool json = false;
  bool fix = false;
  bool dryRun = false;
};

// Where the probes' answers go; each part is filled by its probe.
struct Findings {
  Options options;

  // ---- The DLL -----------------------------------------------------------------------
  const DllLoad* dll = nullptr;
  std::string dllFile;          // ANSI: the full path of the DLL loaded, or of the one named
  bool dllNamedByPath = false;  // --dll gave a path, not a name alone
  DWORD dllAttributes = INVALID_FILE_ATTRIBUTES;
  application::ProgramVersion dllVersion = {};  // its header and version, as the DLL reads them
  std::string missingExports;                   // ", "-separated; "" when all are there
  std::string dllBeside;  // ANSI: a DLL of vexhost's kind beside vexhost.exe, or ""
  PFN_GetVexilonPath getPath = nullptr;
  PFN_vxAtoF atof = nullptr;
  PFN_GetBaseVexilonFontNumberForMicroStation fontBase = nullptr;
  PFN_GetVexilonTranslation translate = nullptr;

  // ---- The registration, as the DLL reads it, and where it comes from ----------------
  application::ProgramLocation location = {};
  application::ProgramLocation machineClasses = {};
  application::ProgramLocation userClasses = {};
  application::ProgramLocation view64 = {};  // read only by a 32-bit vexhost on 64-bit Windows
  bool compareViews = false;                 // whether view64 was read
  bool fromUser = false;                     // the registration in use is the user's
  DWORD rawType = REG_NONE;                  // REG_SZ, REG_DWORD, ... of the value in use
  std::string rawValue;                      // ANSI: that value, whole, as the registry holds it
  std::string variables;                     // %NAME% references left in the program path
  std::string unsetVariables;                // those of them not set here
  std::string otherKindPath;                 // ANSI: the path the other kind of host takes,
                                             // on 64-bit Windows, where it differs; else ""
  bool otherKindReaches = false;             // a file is at otherKindPath
  RegistrationProposal proposal = {};

  // ---- The program file at the program path ------------------------------------------
  enum class AtPath { NoPath, NotFull, Unspellable, TooLong, Nothing, Folder, File };
  AtPath atPath = AtPath::NoPath;
  // What a translation does with it, by the DLL's own decision, and the version it read.
  translation::ProgramDecision decision = {};
  std::string shortPath;  // ANSI: a too-long program path's short form, or ""

  // ---- A running copy ------------------------------------------------------------------
  HWND window = nullptr;
  DWORD windowProcess = 0;
  std::string windowImage;  // UTF-8: its program file, "" when unknown
  bool minimised = false;
  bool visible = false;
  bool answers = true;  // the window's thread answers messages

  // ---- The start (--start, --translate) -------------------------------------------------
  std::optional<StartProbe> start;

  // ---- The temporary directory ----------------------------------------------------------
  temp_files::TempDirectoryStatus tempStatus = temp_files::TempDirectoryStatus::Missing;
  temp_files::TempDirectorySource tempSource = {};
  char tempDirectory[platform::kTempDirectoryCapacity] = {};
  const char* tempVariable = "";  // "TMP", "TEMP", "USERPROFILE": where GetTempPath took it
  std::string tempRaw;            // UTF-8: that variable's text as the environment holds it
  std::string tempWhole;          // UTF-8: GetTempPathW's whole text, however long
  DWORD tempAttributes = INVALID_FILE_ATTRIBUTES;  // of the directory
  std::string share;           // ANSI: "\\server\share" of a directory on a share, or ""
  bool shareReachable = true;  // the share's root answers
  enum class Trial { NotMade, Made, NoFile, NotWritten, NotDeleted };
  Trial trial = Trial::NotMade;  // a transmission file made, written and deleted there
  translation::TransmissionFile::Readiness readiness = {};
  std::uint32_t trialError = 0;
  std::string trialName;     // ANSI: the file made
  std::string usableFolder;  // ANSI: a temporary folder of the user's the DLL could use, or ""

  // ---- The font base ----------------------------------------------------------------------
  services::FontBaseSetting fontBaseSetting = {};
  std::string settingsFile;  // ANSI: where vexilon.ini is looked for
  bool settingsExist = false;
  bool fontBaseKey = false;

  // ---- The cross-check and the translation -----------------------------------------------
  std::vector<Comparison> comparisons;
  std::optional<TranslationRequest> translation;
  int translationResult = 0;
  double translationSeconds = 0;
  bool fileOutExists = false;  // a file is at the FileOut it answered

  // The verdicts given so far, in the order of the checks.
  std::vector<Verdict> verdicts;
  const Verdict* VerdictOf(const char* check) const;
};

// ---- The architecture ---------------------------------------------------------------------

// vexhost is of the DLL's architecture: "32-bit" or "64-bit", and the package that holds
// such a DLL ("win32", "win64"; VX_PACKAGE_ARCH comes from the build).
constexpr bool kIs64Bit = sizeof(void*) == 8;
constexpr const char* kBits = kIs64Bit ? "64-bit" : "32-bit";
constexpr const char* kPackageArch = VX_PACKAGE_ARCH;
bool Is64BitWindows();
bool UnderWine();
// vexhost.exe's folder (ANSI), with its trailing backslash.
std::string OwnFolder();
// Whether this Windows starts a program of that kind.
bool Runs(ProgramKind kind);
// Whether a file is at the program path that this Windows starts as a program.
bool Startable(const Findings& findings);

// ---- The stages ---------------------------------------------------------------------------

// Every probe, in the order the DLL meets what they look at.
void ProbeAll(Findings& findings);
// The verdicts of the checks, from the table of rules; also kept in findings.verdicts.
std::vector<Verdict> Judge(Findings& findings);
// Fills each {name} of text with the field of that name (an unknown one stays "{?name}").
std::string Fill(const char* text, const Findings& findings);
// Fills each {name} of text with field(name).
std::string FillIn(const char* text, const std::function<std::string(const std::string&)>& field);

// Starts the program at programPath as the DLL does, watches it and ends what it started.
StartProbe ProbeStart(const char* programPath);
// "stays up when started (its window ... after 0.21 s)", "ends 0.05 s after its start, ..."
std::string DescribeStartProbe(const StartProbe& probe);

// The registration the fixes store: see RegistrationProposal.
RegistrationProposal ProposeRegistration(const Findings& findings);
// On 64-bit Windows, the program path that a host of the other kind takes from an expandable
// registration, where it differs from this one's (ANSI); "" otherwise.
std::string OtherKindPath(const application::ProgramLocation& location);
// Where an installer puts the program ("Vexilon\Vexilon.exe" in each program folder), ANSI.
std::vector<std::string> InstallationFolderPrograms();
// Whether a file (not a folder) is at path (ANSI), a full path: any other names no file.
bool IsFile(const char* path);
// The command line without the quotation marks around its program path.
std::string Unquoted(const std::string& commandLine);
// The names of the %VARIABLE% references in text.
std::vector<std::string> VariablesIn(const std::string& text);
// Whether path ends in ".exe" (any case) after a name.
bool EndsWithExe(const std::string& path);
// Whether path is no full path, nor one with variables that may make it one: the DLL never
// takes a program by such a path.
bool Folderless(const std::string& path);
// path without its trailing backslashes (but for a drive's root).
std::string Unslashed(const std::string& path);
// The value of an environment variable of this process (ANSI), "" when not set.
std::string Variable(const char* name);

// ---- Fixes --------------------------------------------------------------------------------

// The machine's and the user's halves of HKEY_CLASSES_ROOT, as reg.exe names them.
constexpr char kMachineClasses[] = "HKLM\\Software\\Classes";
constexpr char kUserClasses[] = "HKCU\\Software\\Classes";

// The actions as one line for a command prompt (UTF-8), joined by " & "; "" when no action
// has a command.
std::string CommandOf(const Actions& actions);
// Carries the action out through the registry and file API; says what it changed, or why
// it did not (UTF-8). *done says whether it was applied.
std::string Apply(const Action& action, bool* done);
// text (UTF-8) as one argument of a command line typed at a prompt: quoted, inner quotation
// marks escaped, each %VARIABLE% written %"VARIABLE"% (left alone by the prompt, read back as
// %VARIABLE% by the program), cmd's own characters escaped outside quotation marks.
std::string PromptArgument(const std::string& text);

// ---- Texts --------------------------------------------------------------------------------

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// ANSI text (the system's code page) and wide text (UTF-16) as UTF-8.
std::string FromAnsi(const std::string& text);
std::string FromWide(const char16_t* text);
// The text of a Windows error code with its inserts ("%1") replaced by subject (UTF-8).
std::string ErrorText(DWORD error, const std::string& subject = std::string());
// "FileVersion '3.10' (string table 040904e4)", or what is missing, in UTF-8.
std::string DescribeFileVersion(const application::ProgramVersion& version);
// Which number of a damaged version resource, or of the file's way to it, is wrong.
std::string DescribeDamage(const application::ProgramVersion& version);

// The verdicts as text (the ANSI code page, or wide text on a console) under the banner lines.
void PrintText(const std::vector<Verdict>& verdicts, const std::vector<std::string>& banner);
// The verdicts as a JSON array of objects with the members check, status, found, fix and
// command (a string or null), texts as a JSON array of strings; written as UTF-8 bytes.
std::string Json(const std::vector<Verdict>& verdicts);
std::string Json(const std::vector<std::string>& texts);
void WriteJson(const std::string& json);

}  // namespace doctor

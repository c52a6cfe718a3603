// vexhost doctor: the application's shell registration, as the registry holds it and as
// the DLL reads it.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "doctor.h"
#include "translation/messages.h"

namespace doctor {
namespace {

using application::kRegistrationKey;
using application::ProgramLocation;
using application::RegistrationSource;
using application::RegistrationStatus;

// The two halves of HKEY_CLASSES_ROOT, as reg.exe names them.
constexpr char kMachineClasses[] = "HKLM\\Software\\Classes";
constexpr char kUserClasses[] = "HKCU\\Software\\Classes";

bool HasKey(const ProgramLocation& location) {
  return location.status != RegistrationStatus::NoKey;
}
bool HasValue(const ProgramLocation& location) {
  return HasKey(location) && location.status != RegistrationStatus::Unreadable;
}
// Whether the command line as read is there (a value too long for it is not read).
bool HasCommandLine(const ProgramLocation& location) {
  return HasValue(location) && location.status != RegistrationStatus::TooLong;
}

// Whether two sources hold the same registration: the same value read the same way.
bool SameRegistration(const ProgramLocation& a, const ProgramLocation& b) {
  return a.status == b.status && a.type == b.type && a.valueBytes == b.valueBytes &&
         std::strcmp(a.commandLine, b.commandLine) == 0;
}

const char* TypeName(platform::ValueType type) {
  switch (type) {
    case platform::ValueType::Text:
      return "REG_SZ";
    case platform::ValueType::ExpandableText:
      return "REG_EXPAND_SZ";
    case platform::ValueType::Other:
      break;
  }
  return "a non-text value";
}

bool Is64BitWindows() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// The names of the %VARIABLE% references in text.
std::vector<std::string> VariablesIn(const std::string& text) {
  std::vector<std::string> names;
  for (std::size_t open = text.find('%'); open != std::string::npos;) {
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    if (close > open + 1) {
      names.push_back(text.substr(open + 1, close - open - 1));
      open = text.find('%', close + 1);
    } else {
      open = close;
    }
  }
  return names;
}

bool IsVariableSet(const std::string& name) {
  return GetEnvironmentVariableA(name.c_str(), nullptr, 0) > 0;
}

// The command line without the quotation marks around its program path.
std::string Unquoted(const std::string& commandLine) {
  if (commandLine.empty() || commandLine[0] != '"') return commandLine;
  const std::size_t close = commandLine.find('"', 1);
  if (close == std::string::npos) return commandLine.substr(1);
  return commandLine.substr(1, close - 1) + commandLine.substr(close + 1);
}

bool HoldsSetVariable(const std::string& text) {
  const std::vector<std::string> names = VariablesIn(text);
  return std::any_of(names.begin(), names.end(), IsVariableSet);
}

// "reg add ..." that stores commandLine (ANSI) as the registration under classes: as
// expandable text (REG_EXPAND_SZ), which the DLL expands, when it names a variable that is
// set, else as text (REG_SZ).
std::string RegAddCommand(const char* classes, const std::string& commandLine) {
  return "reg add " + CommandLineArgument(std::string(classes) + "\\" + kRegistrationKey) + " /ve" +
         (HoldsSetVariable(commandLine) ? " /t REG_EXPAND_SZ" : "") + " /d " +
         CommandLineArgument(FromAnsi(commandLine.c_str())) + " /f";
}

// A registration as it should be, for fixes that cannot know the program's path: the
// program in kExampleFolder.
#define VX_EXAMPLE_FOLDER "C:\\Program Files\\Vexilon\\"
constexpr char kExampleFolder[] = VX_EXAMPLE_FOLDER;
constexpr char kExampleCommandLine[] = VX_EXAMPLE_FOLDER "Vexilon.exe %1";
#undef VX_EXAMPLE_FOLDER

std::string ExampleRegAdd(const char* classes) {
  return RegAddCommand(classes, kExampleCommandLine) + ", with the program's real path.";
}

// The parameters that follow a program path, each bare %1 (the document) put in quotation
// marks, so that a document whose path has blanks reaches the program as one argument.
std::string WithQuotedDocument(const std::string& parameters) {
  constexpr char kDocument[] = "%1";
  constexpr std::size_t kLength = sizeof kDocument - 1;
  std::string quoted;
  for (std::size_t at = 0; at < parameters.size();) {
    if (parameters.compare(at, kLength, kDocument) != 0) {
      quoted += parameters[at++];
      continue;
    }
    const bool inQuotes = (at > 0 && parameters[at - 1] == '"') ||
                          (at + kLength < parameters.size() && parameters[at + kLength] == '"');
    quoted += inQuotes ? kDocument : std::string("\"") + kDocument + "\"";
    at += kLength;
  }
  return quoted;
}

// The command line with its program path in kExampleFolder: the path's file name there, and
// whatever followed the path, its document quoted (WithQuotedDocument).
std::string InExampleFolder(const std::string& commandLine, std::size_t pathLength) {
  const std::string path = commandLine.substr(0, pathLength);
  const std::size_t name = path.find_last_of("\\/:");
  return kExampleFolder + path.substr(name == std::string::npos ? 0 : name + 1) +
         WithQuotedDocument(commandLine.substr(pathLength));
}

// The program path of the registration, expanded, without quotation marks and cut after its
// ".exe", when it is not a full path (IsFullyQualifiedPath); nothing for a full path, or
// for one that keeps a variable (that is the variables' fault).
std::optional<std::string> FolderlessPath(const ProgramLocation& location) {
  char path[application::kProgramPathCapacity] = {};
  Unquoted(location.expanded).copy(path, sizeof path - 1);
  application::TrimAfterExe(path);
  if (application::IsFullyQualifiedPath(path) || !VariablesIn(path).empty()) return std::nullopt;
  return std::string(path);
}

// The fix for a program path without a folder: the command that registers the program in
// kExampleFolder under classes, whatever followed the path kept.
std::string FullPathFix(const ProgramLocation& location, const char* classes) {
  const std::string commandLine = Unquoted(location.expanded);
  const std::size_t pathLength = FolderlessPath(location).value_or(commandLine).size();
  return "Register the program's full path, at a command prompt: " +
         RegAddCommand(classes, InExampleFolder(commandLine, pathLength)) +
         ", with the folder where Vexilon is installed in place of " +
         std::string(kExampleFolder, sizeof kExampleFolder - 2) + ".";
}

// Whether the path the DLL took ends with the program file's ".exe" (any case).
bool EndsWithExe(const char* path) {
  constexpr std::size_t kLength = 4;
  const std::size_t length = std::strlen(path);
  return length >= kLength && _stricmp(path + length - kLength, ".exe") == 0;
}

void AddClause(std::string& found, const std::string& clause) {
  if (!found.empty()) found += "; ";
  found += clause;
}

// Raises the check to status, keeping the fix of the first fault at that level.
void Report(Check& check, Status status, const std::string& fix) {
  if (static_cast<int>(status) <= static_cast<int>(check.status)) return;
  check.status = status;
  check.fix = fix;
}

std::string Quote(const std::string& utf8) { return "'" + utf8 + "'"; }

// The registration the DLL sees and the two halves of HKEY_CLASSES_ROOT it comes from.
struct Sources {
  const ProgramLocation& seen;  // what the DLL reads, in the registry view of its kind
  ProgramLocation machine;
  ProgramLocation user;
  bool FromUser() const { return HasKey(user) && SameRegistration(user, seen); }
  // Where a fix registers: where the registration in use is.
  const char* Classes() const { return FromUser() ? kUserClasses : kMachineClasses; }
};

std::string NotInstalledAnswer() {
  return Format("a translation answers \"%s\"", translation::kNotInstalledMessage);
}

// On 64-bit Windows, whether the 32-bit view that the 32-bit DLL reads sees what the 64-bit
// one holds. The 64-bit DLL reads the 64-bit view itself, the one that 64-bit programs,
// reg.exe and regedit see, so there the registration check is the whole answer.
void CompareViews(Check& check, const ProgramLocation& seen) {
  if (kIs64Bit || !Is64BitWindows()) return;
  const ProgramLocation wide = application::LocateProgram(RegistrationSource::ClassesRoot64Bit);
  if (SameRegistration(wide, seen)) {
    AddClause(check.found,
              "64-bit Windows: the 32-bit view that the DLL reads sees the same as "
              "the 64-bit view");
    return;
  }
  const std::string held =
      HasCommandLine(wide) ? Quote(FromAnsi(wide.commandLine))
      : HasValue(wide)     ? Format("a value of %u bytes", static_cast<unsigned>(wide.valueBytes))
                           : std::string("no command");
  AddClause(check.found, "64-bit Windows: the 64-bit view holds " + held +
                             ", but the DLL reads the 32-bit view");
  Report(check, Status::Warn,
         "Register the program in the 32-bit view too, e.g. with C:\\Windows\\SysWOW64\\reg.exe: "
         "the DLL is a 32-bit program.");
}

// Why the DLL takes no path from a value that is there: too long for its buffer, or, for
// expandable text, once expanded.
std::string TooLongReason(const ProgramLocation& location) {
  if (location.status == RegistrationStatus::TooLong) {
    return Format(
        "at %u bytes the value does not fit, with its terminator, in the %u the DLL reads",
        static_cast<unsigned>(location.valueBytes),
        static_cast<unsigned>(application::kProgramPathCapacity));
  }
  return Format("the DLL cannot expand it within the %u characters it takes",
                static_cast<unsigned>(application::kLongestExpandedCommandLine));
}

// The path the DLL takes from the registration (GetVexilonPath), and its faults.
void CheckPathTaken(Check& check, const Findings& findings, const ProgramLocation& location,
                    const char* classes) {
  const std::string text = location.commandLine;
  // What the fixes register: the command line without quotation marks around its path.
  const std::string unquoted = Unquoted(text);
  if (findings.getPath == nullptr) {
    AddClause(check.found,
              "the path the DLL takes is not known: " + findings.WithoutExport("GetVexilonPath"));
    return;
  }
  if (!location.Found()) {
    AddClause(check.found, "GetVexilonPath answers 0");
    AddClause(check.found, TooLongReason(location));
    AddClause(check.found, NotInstalledAnswer());
    Report(check, Status::Fail,
           Format("Register a command line of at most %u characters, its variables "
                  "expanded: the DLL takes no longer one.",
                  static_cast<unsigned>(application::kLongestExpandedCommandLine)));
    return;
  }
  const char* path = location.path;
  AddClause(check.found, "GetVexilonPath gives " + Quote(FromAnsi(path)));

  if (const std::optional<std::string> folderless = FolderlessPath(location)) {
    AddClause(check.found, "the registered program path has no folder from a drive or a share (" +
                               Quote(FromAnsi(folderless->c_str())) +
                               "): Windows would look for it in the current folder and the "
                               "search path, where anyone may put a program of that name, so the "
                               "DLL neither reads nor starts it");
    Report(check, Status::Fail, FullPathFix(location, classes));
  }

  if (unquoted != text) {
    AddClause(check.found, "the program path stands in quotation marks, which the DLL keeps");
    Report(check, Status::Fail,
           "Register the program path without quotation marks (the DLL needs it unquoted), at a "
           "command prompt: " +
               RegAddCommand(classes, unquoted));
  }

  std::string names;
  std::string unset;
  for (const std::string& name : VariablesIn(path)) {
    const std::string reference = "%" + name + "%";
    names += (names.empty() ? "" : ", ") + reference;
    if (!IsVariableSet(name)) unset += (unset.empty() ? "" : ", ") + reference;
  }
  if (!names.empty()) {
    AddClause(check.found,
              "the path the DLL takes keeps " + FromAnsi(names.c_str()) + " unexpanded" +
                  (unset.empty() ? std::string()
                                 : " (" + FromAnsi(unset.c_str()) + " not set for this user)"));
    // Expandable text has had its variables expanded by the DLL: only unset ones are left.
    Report(check, Status::Fail,
           unset.empty()
               ? "Store the command line as REG_EXPAND_SZ, which the DLL expands, at a command "
                 "prompt: " +
                     RegAddCommand(classes, unquoted)
               : "Set " + FromAnsi(unset.c_str()) +
                     " for the user, or register the program's full path in its place, at a "
                     "command prompt: " +
                     ExampleRegAdd(classes));
  }

  if (!EndsWithExe(path)) {
    AddClause(check.found, "no \".exe\" in it: the DLL takes the whole command line as the path");
    Report(check, Status::Warn,
           std::string("Register a command line that begins with the program file's path, such "
                       "as ") +
               kExampleCommandLine + ".");
  }
}

}  // namespace

Check CheckRegistration(const Findings& findings) {
  Check check("registration");
  const std::string classesKey = std::string("HKEY_CLASSES_ROOT\\") + kRegistrationKey;
  const Sources sources = {findings.location,
                           application::LocateProgram(RegistrationSource::MachineClasses),
                           application::LocateProgram(RegistrationSource::UserClasses)};
  const ProgramLocation& seen = sources.seen;

  if (!HasKey(seen)) {
    check.found = classesKey + " does not exist";
    if (HasKey(sources.user)) {
      check.found += ", although the user's classes (" + std::string(kUserClasses) +
                     ") hold it: HKEY_CLASSES_ROOT does not show them here";
    }
    AddClause(check.found, NotInstalledAnswer());
    Report(check, Status::Fail,
           "Install Vexilon, or register its program file (the path unquoted) at a command "
           "prompt: " +
               ExampleRegAdd(kMachineClasses));
    return check;
  }

  check.found = classesKey + ", from the " +
                (sources.FromUser() ? "user's classes (" + std::string(kUserClasses) + ")"
                                    : "machine's classes (" + std::string(kMachineClasses) + ")");
  if (sources.FromUser() && HasKey(sources.machine) &&
      !SameRegistration(sources.machine, sources.user)) {
    check.found += ", which hide the machine's";
  }
  CompareViews(check, seen);

  if (!HasValue(seen)) {
    AddClause(check.found, "the key has no default value");
    AddClause(check.found, NotInstalledAnswer());
    Report(check, Status::Fail,
           "Set the key's default value to the program's command line, at a command prompt: " +
               ExampleRegAdd(sources.Classes()));
    return check;
  }

  const bool expandable = seen.type == platform::ValueType::ExpandableText;
  const std::string expands = expandable ? ", which the DLL expands" : "";
  if (!HasCommandLine(seen)) {
    AddClause(check.found, std::string(TypeName(seen.type)) +
                               Format(" of %u bytes", static_cast<unsigned>(seen.valueBytes)) +
                               expands);
  } else {
    const std::string text = seen.commandLine;
    AddClause(check.found, std::string(TypeName(seen.type)) + " " + Quote(FromAnsi(text.c_str())) +
                               Format(" (%u characters)", static_cast<unsigned>(text.size())) +
                               expands);
    if (seen.type == platform::ValueType::Other) {
      Report(check, Status::Warn,
             "Store the command line as text (REG_SZ): " + RegAddCommand(sources.Classes(), text) +
                 ".");
    }
  }
  CheckPathTaken(check, findings, seen, sources.Classes());
  return check;
}

std::string NotFullPathFix(const Findings& findings) {
  if (!FolderlessPath(findings.location)) {
    return "Register the program by its full path (see the registration check).";
  }
  const Sources sources = {findings.location,
                           application::LocateProgram(RegistrationSource::MachineClasses),
                           application::LocateProgram(RegistrationSource::UserClasses)};
  return FullPathFix(findings.location, sources.Classes());
}

}  // namespace doctor

// vexhost doctor: the application's shell registration, as the registry holds it and as
// the DLL reads it.
#include <cstring>
#include <optional>

#include "doctor.h"
#include "translation/messages.h"

namespace doctor {
namespace {

using application::kRegistrationKey;
using application::ProgramLocation;
using application::RegistrationSource;
using application::RegistrationStatus;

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

std::string Quote(const std::string& utf8) { return "'" + utf8 + "'"; }

// A fault of the registration: why it keeps the DLL from the program, and what to do where
// the doctor has no registration to propose.
struct Fault {
  Status status;
  std::string reason;  // a sentence, or ""
  std::string action;  // a sentence
};

// Raises the check to the fault's status, keeping the fix of the first fault at that level:
// the reason, then the proposal where one mends the fault (with its command), else the
// action.
void Report(Check& check, const Fault& fault, const RegistrationProposal* mend = nullptr,
            const std::string& command = "") {
  if (static_cast<int>(fault.status) <= static_cast<int>(check.status)) return;
  check.status = fault.status;
  check.command = command;
  const bool mends = mend != nullptr && mend->basis != RegistrationProposal::Basis::None;
  check.fix = fault.reason.empty() ? std::string() : fault.reason + " ";
  check.fix += mends ? DescribeProposal(*mend) : fault.action;
  if (mends) check.command = mend->command;
}

// The proposal when it leads to a program file, else null: for faults that only a program
// file mends.
const RegistrationProposal* ReachingProposal(const Findings& findings) {
  return findings.proposal.reachesProgram ? &findings.proposal : nullptr;
}

// What a fix says when nothing registers the program and no program file is where an
// installer puts it.
// Where an installer puts the program: "'C:\Program Files\Vexilon\Vexilon.exe', ...".
std::string InstallationPlaces() {
  std::string places;
  for (const std::string& program : InstallationFolderPrograms()) {
    places += (places.empty() ? "'" : ", '") + FromAnsi(program.c_str()) + "'";
  }
  return places.empty() ? "any program folder" : places;
}

std::string InstallLead(const char* what) {
  return Format("Install Vexilon, whose installer %s; no program file is at %s.", what,
                InstallationPlaces().c_str());
}

// The program path of a registration that was found, expanded, without quotation marks and
// cut after its ".exe", when it is not a full path (IsFullyQualifiedPath); nothing for a
// full path, or for one that keeps a variable (that is the variables' fault).
std::optional<std::string> FolderlessPath(const ProgramLocation& location) {
  char path[application::kProgramPathCapacity] = {};
  Unquoted(location.expanded).copy(path, sizeof path - 1);
  application::TrimAfterExe(path);
  if (application::IsFullyQualifiedPath(path) || !VariablesIn(path).empty()) return std::nullopt;
  return std::string(path);
}

// A program path without a folder: the DLL never looks it up. Only a program file found
// where an installer puts it gives a path to register; without one, what the path must be.
Fault FolderlessFault(const std::string& path) {
  return {Status::Fail, "The DLL takes the program by its full path only.",
          "Register in place of " + Quote(FromAnsi(path.c_str())) +
              " the full path of the program file where Vexilon is installed, beginning with "
              "its drive letter, a colon and a backslash, or with the two backslashes of a "
              "share, and followed by \"%1\" in quotation marks; no program file is at " +
              InstallationPlaces() + " to register."};
}

std::string NotInstalledAnswer() {
  return Format("a translation answers \"%s\"", translation::kNotInstalledMessage);
}

// The value as found: "REG_SZ 'text' (43 characters)", or its size when it is not read.
std::string DescribeValue(const ProgramLocation& location) {
  const std::string expands =
      location.type == platform::ValueType::ExpandableText ? ", which the DLL expands" : "";
  if (!HasCommandLine(location)) {
    return std::string(TypeName(location.type)) +
           Format(" of %u bytes", static_cast<unsigned>(location.valueBytes)) + expands;
  }
  const std::string text = location.commandLine;
  return std::string(TypeName(location.type)) + " " + Quote(FromAnsi(text.c_str())) +
         Format(" (%u characters)", static_cast<unsigned>(text.size())) + expands;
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
  if (!HasCommandLine(wide)) {
    Report(check, {Status::Warn, "",
                   "Register the program in the 64-bit view too, where 64-bit programs and "
                   "reg.exe look: the DLL reads the 32-bit view, which holds " +
                       DescribeValue(seen) + "."});
    return;
  }
  const bool expandable = wide.type == platform::ValueType::ExpandableText;
  Report(check,
         {Status::Warn, "",
          "Register " + Quote(FromAnsi(wide.commandLine)) +
              " in the 32-bit view too, which the 32-bit DLL reads (at a command prompt run as "
              "administrator)."},
         nullptr, RegAddCommand(kMachineClasses, wide.commandLine, expandable, true));
}

// Why the DLL takes no path from a value that is there, with the value's size and the
// limit: too long for its buffer, or, for expandable text, once expanded.
std::string TooLongReason(const ProgramLocation& location) {
  if (location.status == RegistrationStatus::TooLong) {
    return Format(
        "at %u bytes the value does not fit, with its terminator, in the %u bytes the DLL "
        "reads (a command line of at most %u characters)",
        static_cast<unsigned>(location.valueBytes),
        static_cast<unsigned>(application::kProgramPathCapacity),
        static_cast<unsigned>(application::kLongestExpandedCommandLine));
  }
  const DWORD needed = ExpandEnvironmentStringsA(location.commandLine, nullptr, 0);
  if (needed == 0) return "the DLL cannot expand it";
  return Format("expanded, it is %u characters, more than the %u the DLL takes",
                static_cast<unsigned>(needed - 1),
                static_cast<unsigned>(application::kLongestExpandedCommandLine));
}

// The path the DLL takes from the registration (GetVexilonPath), and its faults.
void CheckPathTaken(Check& check, const Findings& findings, const ProgramLocation& location) {
  const std::string text = HasCommandLine(location) ? location.commandLine : "";
  const RegistrationProposal& proposal = findings.proposal;
  if (findings.getPath == nullptr) {
    AddClause(check.found,
              "the path the DLL takes is not known: " + findings.WithoutExport("GetVexilonPath"));
    return;
  }
  if (!location.Found()) {
    AddClause(check.found, "GetVexilonPath answers 0");
    AddClause(check.found, TooLongReason(location));
    AddClause(check.found, NotInstalledAnswer());
    Report(check,
           {Status::Fail,
            Format("The DLL takes a command line of at most %u characters, its variables "
                   "expanded.",
                   static_cast<unsigned>(application::kLongestExpandedCommandLine)),
            "Register a shorter one."},
           &proposal);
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
    Report(check, FolderlessFault(*folderless), ReachingProposal(findings));
  }

  if (Unquoted(text) != text) {
    AddClause(check.found, "the program path stands in quotation marks, which the DLL keeps");
    Report(check,
           {Status::Fail, "The DLL keeps the quotation marks around the program path.",
            "Register the program path without them."},
           &proposal);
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
    if (unset.empty()) {
      Report(check,
             {Status::Fail, "The DLL expands variables only in a REG_EXPAND_SZ value.",
              "Store the command line as REG_EXPAND_SZ."},
             &proposal);
    } else {
      Report(check,
             {Status::Fail, FromAnsi(unset.c_str()) + " is not set for this user.",
              "Set it for the user, or register the program file's full path in its place."},
             ReachingProposal(findings));
    }
  }

  if (!EndsWithExe(path)) {
    AddClause(check.found, "no \".exe\" in it: the DLL takes the whole command line as the path");
    Report(check,
           {Status::Warn, "The DLL cuts the program path after its last \".exe\".",
            "Register a command line that begins with the program file's path, which ends in "
            "\".exe\"."},
           ReachingProposal(findings));
  }
}

}  // namespace

Check CheckRegistration(const Findings& findings) {
  Check check("registration");
  const std::string classesKey = std::string("HKEY_CLASSES_ROOT\\") + kRegistrationKey;
  const ProgramLocation& seen = findings.location;
  const ProgramLocation& user = findings.userClasses;
  const ProgramLocation& machine = findings.machineClasses;
  const RegistrationProposal& proposal = findings.proposal;

  if (!HasKey(seen)) {
    check.found = classesKey + " does not exist";
    if (HasKey(user)) {
      check.found += ", although the user's classes (" + std::string(kUserClasses) + ") hold it" +
                     (HasValue(user) ? ", " + DescribeValue(user) : std::string()) +
                     ": HKEY_CLASSES_ROOT does not show them here";
      AddClause(check.found, NotInstalledAnswer());
      Report(check,
             {Status::Fail, "HKEY_CLASSES_ROOT shows only the machine's classes here.",
              InstallLead("registers it")},
             &proposal);
      return check;
    }
    AddClause(check.found, NotInstalledAnswer());
    Report(check, {Status::Fail, "Nothing registers the program.", InstallLead("registers it")},
           ReachingProposal(findings));
    return check;
  }

  const bool fromUser = RegistrationFromUser(findings);
  check.found = classesKey + ", from the " +
                (fromUser ? "user's classes (" + std::string(kUserClasses) + ")"
                          : "machine's classes (" + std::string(kMachineClasses) + ")");
  if (fromUser && HasKey(machine) && !SameRegistration(machine, user)) {
    check.found += ", which hide the machine's";
  }
  CompareViews(check, seen);

  if (!HasValue(seen)) {
    AddClause(check.found, "the key has no default value");
    AddClause(check.found, NotInstalledAnswer());
    Report(check,
           {Status::Fail, "The key has no default value.",
            InstallLead("sets the key's default value")},
           ReachingProposal(findings));
    return check;
  }

  AddClause(check.found, DescribeValue(seen));
  if (HasCommandLine(seen) && seen.type == platform::ValueType::Other) {
    Report(check,
           {Status::Warn, "The DLL reads the value as text, but it is stored as another type.",
            "Store the command line as text (REG_SZ)."},
           &proposal);
  }
  CheckPathTaken(check, findings, seen);
  return check;
}

}  // namespace doctor

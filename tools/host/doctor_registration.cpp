// vexhost doctor: the application's shell registration, as the registry holds it and as
// the DLL reads it.
#include <cstring>
#include <vector>

#include "application/locator.h"
#include "doctor.h"
#include "translation/messages.h"

namespace doctor {
namespace {

using application::kRegistrationKey;

// The two halves of HKEY_CLASSES_ROOT, as reg.exe names them.
constexpr char kMachineClasses[] = "HKLM\\Software\\Classes";
constexpr char kUserClasses[] = "HKCU\\Software\\Classes";
constexpr char kClassesSubKey[] = "Software\\Classes\\";

// The default value of a registration key, as the registry holds it.
struct RegistryValue {
  bool keyFound = false;
  bool valueFound = false;
  DWORD type = REG_NONE;
  std::string bytes;  // as read, a terminating zero included when stored
  // The text up to its first zero, within what was read.
  std::string Text() const { return bytes.substr(0, bytes.find('\0')); }
  bool operator==(const RegistryValue& other) const {
    return keyFound == other.keyFound && valueFound == other.valueFound && type == other.type &&
           bytes == other.bytes;
  }
};

RegistryValue ReadCommandValue(HKEY root, const std::string& subKey, REGSAM view) {
  RegistryValue value;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) {
    return value;
  }
  value.keyFound = true;
  DWORD size = 0;
  if (RegQueryValueExA(key, nullptr, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    std::vector<char> bytes(size + 1);
    if (RegQueryValueExA(key, nullptr, nullptr, &value.type, reinterpret_cast<BYTE*>(bytes.data()),
                         &size) == ERROR_SUCCESS) {
      value.valueFound = true;
      value.bytes.assign(bytes.data(), size);
    }
  }
  RegCloseKey(key);
  return value;
}

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_SZ:
      return "REG_SZ";
    case REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    case REG_MULTI_SZ:
      return "REG_MULTI_SZ";
    case REG_BINARY:
      return "REG_BINARY";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_QWORD:
      return "REG_QWORD";
    default:
      return "a type other than text";
  }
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

// The command line with its set variables expanded in the ANSI code page.
std::string Expanded(const std::string& commandLine) {
  const DWORD size = ExpandEnvironmentStringsA(commandLine.c_str(), nullptr, 0);
  if (size == 0) return commandLine;
  std::vector<char> expanded(size);
  if (ExpandEnvironmentStringsA(commandLine.c_str(), expanded.data(), size) == 0) {
    return commandLine;
  }
  return expanded.data();
}

bool HoldsSetVariable(const std::string& text) {
  for (const std::string& name : VariablesIn(text)) {
    if (IsVariableSet(name)) return true;
  }
  return false;
}

// "reg add ..." that stores commandLine (ANSI) as the registration under classes: as
// expandable text (REG_EXPAND_SZ), which the DLL expands, when it names a variable that is
// set, else as text (REG_SZ).
std::string RegAddCommand(const char* classes, const std::string& commandLine) {
  return "reg add " + CommandLineArgument(std::string(classes) + "\\" + kRegistrationKey) + " /ve" +
         (HoldsSetVariable(commandLine) ? " /t REG_EXPAND_SZ" : "") + " /d " +
         CommandLineArgument(FromAnsi(commandLine.c_str())) + " /f";
}

// A registration as it should be, for fixes that cannot know the program's path.
constexpr char kExampleCommandLine[] = "C:\\Program Files\\Vexilon\\Vexilon.exe %1";

std::string ExampleRegAdd(const char* classes) {
  return RegAddCommand(classes, kExampleCommandLine) + ", with the program's real path.";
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
  RegistryValue seen;  // what the DLL reads, in the registry view of its (and vexhost's) kind
  RegistryValue machine;
  RegistryValue user;
  bool FromUser() const { return user.keyFound && user == seen; }
  // Where a fix registers: where the registration in use is.
  const char* Classes() const { return FromUser() ? kUserClasses : kMachineClasses; }
};

Sources ReadSources() {
  const std::string subKey = std::string(kClassesSubKey) + kRegistrationKey;
  return {ReadCommandValue(HKEY_CLASSES_ROOT, kRegistrationKey, 0),
          ReadCommandValue(HKEY_LOCAL_MACHINE, subKey, 0),
          ReadCommandValue(HKEY_CURRENT_USER, subKey, 0)};
}

std::string NotInstalledAnswer() {
  return Format("a translation answers \"%s\"", translation::kNotInstalledMessage);
}

// On 64-bit Windows, whether the 32-bit view that the 32-bit DLL reads sees what the 64-bit
// one holds. The 64-bit DLL reads the 64-bit view itself, the one that 64-bit programs,
// reg.exe and regedit see, so there the registration check is the whole answer.
void CompareViews(Check& check, const RegistryValue& seen) {
  if (kIs64Bit || !Is64BitWindows()) return;
  const RegistryValue wide = ReadCommandValue(HKEY_CLASSES_ROOT, kRegistrationKey, KEY_WOW64_64KEY);
  if (wide == seen) {
    AddClause(check.found,
              "64-bit Windows: the 32-bit view that the DLL reads sees the same as "
              "the 64-bit view");
    return;
  }
  AddClause(check.found, "64-bit Windows: the 64-bit view holds " +
                             (wide.valueFound ? Quote(FromAnsi(wide.Text().c_str()))
                                              : std::string("no command")) +
                             ", but the DLL reads the 32-bit view");
  Report(check, Status::Warn,
         "Register the program in the 32-bit view too, e.g. with C:\\Windows\\SysWOW64\\reg.exe: "
         "the DLL is a 32-bit program.");
}

// Why GetVexilonPath reads nothing from a value that is there: a command line, or for
// expandable text its expansion, too long for the DLL's buffer. "" for another reason.
std::string TooLongReason(const std::string& text, DWORD type) {
  if (text.size() > application::kProgramPathCapacity - 1) {
    return Format("at %u characters the value is longer than the %u the DLL reads",
                  static_cast<unsigned>(text.size()),
                  static_cast<unsigned>(application::kProgramPathCapacity - 1));
  }
  const std::string expanded = Expanded(text);
  if (type == REG_EXPAND_SZ && expanded.size() > application::kLongestExpandedCommandLine) {
    return Format("it expands to %u characters, more than the %u the DLL takes",
                  static_cast<unsigned>(expanded.size()),
                  static_cast<unsigned>(application::kLongestExpandedCommandLine));
  }
  return "";
}

// The path the DLL takes from the command line text (GetVexilonPath), and its faults.
void CheckPathTaken(Check& check, const Findings& findings, const std::string& text, DWORD type,
                    const char* classes) {
  // What the fixes register: the command line without quotation marks around its path.
  const std::string unquoted = Unquoted(text);
  if (findings.getPath == nullptr) {
    AddClause(check.found,
              "the path the DLL takes is not known: " + findings.WithoutExport("GetVexilonPath"));
    return;
  }
  if (findings.pathResult != 1) {
    AddClause(check.found, Format("GetVexilonPath answers %d", findings.pathResult));
    const std::string tooLong = TooLongReason(text, type);
    if (!tooLong.empty()) AddClause(check.found, tooLong);
    AddClause(check.found, NotInstalledAnswer());
    Report(check, Status::Fail,
           !tooLong.empty()
               ? Format("Register a command line of at most %u characters, its variables "
                        "expanded: the DLL takes no longer one.",
                        static_cast<unsigned>(application::kLongestExpandedCommandLine))
               : "Register the program's command line again: " + RegAddCommand(classes, unquoted) +
                     ".");
    return;
  }
  const char* path = findings.programPath;
  AddClause(check.found, "GetVexilonPath gives " + Quote(FromAnsi(path)));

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
  const Sources sources = ReadSources();
  const RegistryValue& seen = sources.seen;

  if (!seen.keyFound) {
    check.found = classesKey + " does not exist";
    if (sources.user.keyFound) {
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
  if (sources.FromUser() && sources.machine.keyFound && !(sources.machine == sources.user)) {
    check.found += ", which hide the machine's";
  }
  CompareViews(check, seen);

  if (!seen.valueFound) {
    AddClause(check.found, "the key has no default value");
    AddClause(check.found, NotInstalledAnswer());
    Report(check, Status::Fail,
           "Set the key's default value to the program's command line, at a command prompt: " +
               ExampleRegAdd(sources.Classes()));
    return check;
  }

  const std::string text = seen.Text();
  AddClause(check.found, std::string(TypeName(seen.type)) + " " + Quote(FromAnsi(text.c_str())) +
                             Format(" (%u characters)", static_cast<unsigned>(text.size())) +
                             (seen.type == REG_EXPAND_SZ ? ", which the DLL expands" : ""));
  if (seen.type != REG_SZ && seen.type != REG_EXPAND_SZ) {
    Report(
        check, Status::Warn,
        "Store the command line as text (REG_SZ): " + RegAddCommand(sources.Classes(), text) + ".");
  }
  CheckPathTaken(check, findings, text, seen.type, sources.Classes());
  return check;
}

}  // namespace doctor

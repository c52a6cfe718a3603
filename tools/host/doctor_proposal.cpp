// vexhost doctor: registrations as read, and the registration the fixes store.
#include <algorithm>
#include <cstring>
#include <vector>

#include "doctor.h"

namespace doctor {
namespace {

using application::ProgramLocation;
using application::RegistrationSource;

// What every registration the fixes store ends with: the document's name, quoted, so that
// the shell hands over a name with blanks as one argument.
constexpr char kDocumentArgument[] = " \"%1\"";

// Where an installer puts the program, under each program folder.
constexpr char kInstalledProgram[] = "\\Vexilon\\Vexilon.exe";

// The program folders, the 64-bit one first: on 64-bit Windows a 32-bit process sees
// %ProgramFiles% as the 32-bit programs' folder and %ProgramW6432% as the 64-bit one.
constexpr const char* kProgramFolderVariables[] = {"ProgramW6432", "ProgramFiles",
                                                   "ProgramFiles(x86)"};

// On 64-bit Windows, the variables that a 32-bit process sees as the 32-bit programs'
// folders, and those that name the 64-bit ones in every process.
struct FolderVariable {
  const char* thirtyTwoBit;
  const char* sixtyFourBit;
};
constexpr FolderVariable kWow64FolderVariables[] = {
    {"%ProgramFiles%", "%ProgramW6432%"},
    {"%CommonProgramFiles%", "%CommonProgramW6432%"},
};

bool Is32BitOn64BitWindows() {
  BOOL wow64 = FALSE;
  return !kIs64Bit && IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// Wine 8 does not show the user's classes in HKEY_CLASSES_ROOT; Windows does. Its ntdll
// tells it apart.
bool ClassesRootShowsUserClasses() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

std::string Variable(const char* name) {
  char value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// text with each %VARIABLE% of this process's environment replaced, as the DLL expands a
// REG_EXPAND_SZ registration; "" when that fails.
std::string Expanded(const std::string& text) {
  const DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
  if (needed == 0) return std::string();
  std::string expanded(needed, '\0');
  const DWORD written = ExpandEnvironmentStringsA(text.c_str(), &expanded[0], needed);
  if (written == 0 || written > needed) return std::string();
  expanded.resize(written - 1);
  return expanded;
}

// The registered value as the registry holds it, whatever its length (the DLL reads at
// most 512 bytes of it); "" when it cannot be read.
std::string WholeValue(RegistrationSource source) {
  HKEY root = HKEY_CLASSES_ROOT;
  const char* subKey = application::kRegistrationKey;
  REGSAM access = KEY_READ;
  switch (source) {
    case RegistrationSource::ClassesRoot:
      break;
    case RegistrationSource::ClassesRoot64Bit:
      access |= KEY_WOW64_64KEY;
      break;
    case RegistrationSource::MachineClasses:
      root = HKEY_LOCAL_MACHINE;
      subKey = application::kClassesSubKey;
      break;
    case RegistrationSource::UserClasses:
      root = HKEY_CURRENT_USER;
      subKey = application::kClassesSubKey;
      break;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey, 0, access, &key) != ERROR_SUCCESS) return std::string();
  DWORD size = 0;
  std::string value;
  if (RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    value.assign(size, '\0');
    if (RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(&value[0]),
                         &size) != ERROR_SUCCESS) {
      size = 0;
    }
    value.resize(std::min<std::size_t>(size, std::strlen(value.c_str())));
  }
  RegCloseKey(key);
  return value;
}

// The command line of a registration as the registry holds it, when it can be read.
std::string CommandLineOf(const ProgramLocation& location) {
  if (HasCommandLine(location)) return location.commandLine;
  return HasValue(location) ? WholeValue(location.source) : std::string();
}

// The program path at the start of commandLine, as the DLL cuts it (after its last
// ".exe"), and "" when there is no ".exe" to cut after.
std::string ProgramPathPart(const std::string& commandLine) {
  std::vector<char> text(commandLine.begin(), commandLine.end());
  text.push_back('\0');
  application::TrimAfterExe(text.data());
  std::string path = text.data();
  constexpr std::size_t kExeLength = 4;
  if (path.size() <= kExeLength || _stricmp(path.c_str() + path.size() - kExeLength, ".exe") != 0) {
    return std::string();
  }
  return path;
}

std::string ReplacedNoCase(std::string text, const char* from, const char* to) {
  const std::size_t length = std::strlen(from);
  for (std::size_t at = 0; at + length <= text.size(); ++at) {
    if (_strnicmp(text.c_str() + at, from, length) == 0) {
      text.replace(at, length, to);
      at += std::strlen(to) - 1;
    }
  }
  return text;
}

// A registration of pathPart, stored so that its variables are expanded.
RegistrationProposal Proposal(RegistrationProposal::Basis basis, const std::string& pathPart) {
  RegistrationProposal proposal;
  proposal.basis = basis;
  proposal.commandLine = pathPart + kDocumentArgument;
  proposal.expandable = !VariablesIn(pathPart).empty();
  proposal.path = proposal.expandable ? Expanded(pathPart) : pathPart;
  proposal.reachesProgram = !proposal.path.empty() && IsFile(proposal.path.c_str());
  return proposal;
}

// Whether the DLL can take the proposal's program path: stored and expanded, the command
// line stays within what it reads.
bool Fits(const RegistrationProposal& proposal) {
  const std::size_t longest = application::kLongestExpandedCommandLine;
  const std::size_t expanded =
      proposal.expandable ? Expanded(proposal.commandLine).size() : proposal.commandLine.size();
  return !proposal.path.empty() && proposal.commandLine.size() <= longest && expanded <= longest;
}

}  // namespace

bool HasKey(const ProgramLocation& location) {
  return location.status != application::RegistrationStatus::NoKey;
}
bool HasValue(const ProgramLocation& location) {
  return HasKey(location) && location.status != application::RegistrationStatus::Unreadable;
}
bool HasCommandLine(const ProgramLocation& location) {
  return HasValue(location) && location.status != application::RegistrationStatus::TooLong;
}

bool SameRegistration(const ProgramLocation& a, const ProgramLocation& b) {
  return a.status == b.status && a.type == b.type && a.valueBytes == b.valueBytes &&
         std::strcmp(a.commandLine, b.commandLine) == 0;
}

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

std::string Unquoted(const std::string& commandLine) {
  if (commandLine.empty() || commandLine[0] != '"') return commandLine;
  const std::size_t close = commandLine.find('"', 1);
  if (close == std::string::npos) return commandLine.substr(1);
  return commandLine.substr(1, close - 1) + commandLine.substr(close + 1);
}

bool IsFile(const char* path) {
  if (!application::IsFullyQualifiedPath(path)) return false;  // never looked up
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string DescribeFolderOf(const char* path) {
  const std::string text = path;
  const std::size_t slash = text.find_last_of('\\');
  if (slash == std::string::npos) return "the path names no folder";
  const std::string folder = text.substr(0, slash);
  const std::string shown = FromAnsi(folder.c_str());
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "the folder '" + shown + "' does not exist";
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return "'" + shown + "' is a file, not a folder";
  return "the folder '" + shown + "' holds no '" + FromAnsi(text.substr(slash + 1).c_str()) + "'";
}

bool RegistrationFromUser(const Findings& findings) {
  const ProgramLocation& seen = findings.location;
  if (!HasKey(seen) || !HasKey(findings.userClasses) ||
      !SameRegistration(findings.userClasses, seen)) {
    return false;
  }
  // Both halves hold the same: HKEY_CLASSES_ROOT shows the user's, where it shows them.
  if (HasKey(findings.machineClasses) && SameRegistration(findings.machineClasses, seen)) {
    return ClassesRootShowsUserClasses();
  }
  return true;
}

std::vector<std::string> InstallationFolderPrograms() {
  std::vector<std::string> programs;
  for (const char* variable : kProgramFolderVariables) {
    const std::string folder = Variable(variable);
    if (folder.empty()) continue;
    const std::string program = folder + kInstalledProgram;
    const bool listed = std::any_of(programs.begin(), programs.end(), [&](const std::string& p) {
      return _stricmp(p.c_str(), program.c_str()) == 0;
    });
    if (!listed) programs.push_back(program);
  }
  return programs;
}

RegistrationProposal ProposeRegistration(const Findings& findings) {
  using Basis = RegistrationProposal::Basis;
  // The registration in use: the one HKEY_CLASSES_ROOT shows, else the user's that it
  // does not show.
  const ProgramLocation* inUse = HasKey(findings.location)      ? &findings.location
                                 : HasKey(findings.userClasses) ? &findings.userClasses
                                                                : nullptr;
  const std::string pathPart =
      inUse != nullptr ? ProgramPathPart(Unquoted(CommandLineOf(*inUse))) : std::string();

  RegistrationProposal chosen;
  const auto choose = [&](const RegistrationProposal& proposal) {
    if (chosen.basis == Basis::None && Fits(proposal) && proposal.reachesProgram) {
      chosen = proposal;
    }
  };
  if (!pathPart.empty()) {
    choose(Proposal(Basis::InUse, pathPart));
    if (Is32BitOn64BitWindows()) {
      std::string sixtyFourBit = pathPart;
      for (const FolderVariable& variable : kWow64FolderVariables) {
        sixtyFourBit = ReplacedNoCase(sixtyFourBit, variable.thirtyTwoBit, variable.sixtyFourBit);
      }
      if (sixtyFourBit != pathPart) choose(Proposal(Basis::ProgramW6432, sixtyFourBit));
    }
  }
  for (const std::string& program : InstallationFolderPrograms()) {
    choose(Proposal(Basis::InstallationFolder, program));
  }
  // Leading nowhere, the registration in use with its form mended still mends the form;
  // not a path without a folder, which stays a path the DLL never takes.
  if (chosen.basis == Basis::None && !pathPart.empty()) {
    const RegistrationProposal mended = Proposal(Basis::InUse, pathPart);
    const bool folderless =
        !application::IsFullyQualifiedPath(mended.path.c_str()) && VariablesIn(mended.path).empty();
    if (Fits(mended) && !folderless) chosen = mended;
  }
  if (chosen.basis == Basis::None) return chosen;

  chosen.classes = RegistrationFromUser(findings) ? kUserClasses : kMachineClasses;
  chosen.where = chosen.classes == kUserClasses
                     ? std::string("in the user's classes (") + kUserClasses + ")"
                     : std::string("in the machine's classes (") + kMachineClasses +
                           "; at a command prompt run as administrator)";
  chosen.command = RegAddCommand(chosen.classes, chosen.commandLine, chosen.expandable);
  return chosen;
}

std::string DescribeProposal(const RegistrationProposal& proposal) {
  std::string text = Format("Register '%s'%s %s", FromAnsi(proposal.commandLine.c_str()).c_str(),
                            proposal.expandable ? " as REG_EXPAND_SZ" : "", proposal.where.c_str());
  const std::string path = FromAnsi(proposal.path.c_str());
  switch (proposal.basis) {
    case RegistrationProposal::Basis::None:
      return std::string();
    case RegistrationProposal::Basis::InUse:
      break;
    case RegistrationProposal::Basis::ProgramW6432:
      text += Format(
          ": %%ProgramW6432%% names '%s', where the program is, for 32-bit and 64-bit hosts "
          "alike, while %%ProgramFiles%% names '%s' in a 32-bit host",
          FromAnsi(Variable("ProgramW6432").c_str()).c_str(),
          FromAnsi(Variable("ProgramFiles").c_str()).c_str());
      break;
    case RegistrationProposal::Basis::InstallationFolder:
      text += ": the program file is there";
      break;
  }
  if (proposal.reachesProgram) return text + ".";
  return text + "; nothing is at '" + path +
         "' yet either: install Vexilon there, or register the path where it is installed.";
}

}  // namespace doctor

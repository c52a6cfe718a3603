// vexhost doctor: the registration the fixes store, right for both kinds of host.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "doctor.h"

namespace doctor {
namespace {

using application::ProgramLocation;
using Basis = RegistrationProposal::Basis;

// What every registration the fixes store ends with: the document's name, quoted, so that
// the shell hands over a name with blanks as one argument.
constexpr char kDocumentArgument[] = " \"%1\"";
// Where an installer puts the program, under each program folder.
constexpr char kInstalledProgram[] = "\\Vexilon\\Vexilon.exe";
// The program folders, the 64-bit one first.
constexpr const char* kProgramFolderVariables[] = {"ProgramW6432", "ProgramFiles",
                                                   "ProgramFiles(x86)"};

// On 64-bit Windows, %ProgramFiles% and %CommonProgramFiles% name the 32-bit programs'
// folders in a 32-bit host and the 64-bit ones in a 64-bit host; these names mean the same
// folder in both: this kind's meaning first, then the other's.
struct SharedName {
  const char* either;
  const char* thisKind;
  const char* otherKind;
};
constexpr SharedName kSharedNames[] = {
    {"%ProgramFiles%", kIs64Bit ? "%ProgramW6432%" : "%ProgramFiles(x86)%",
     kIs64Bit ? "%ProgramFiles(x86)%" : "%ProgramW6432%"},
    {"%CommonProgramFiles%", kIs64Bit ? "%CommonProgramW6432%" : "%CommonProgramFiles(x86)%",
     kIs64Bit ? "%CommonProgramFiles(x86)%" : "%CommonProgramW6432%"},
};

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

// text with the program folders of kSharedNames named as this kind of host (or, with other,
// the other kind) takes them.
std::string SharedNamed(std::string text, bool other) {
  for (const SharedName& name : kSharedNames) {
    text = ReplacedNoCase(text, name.either, other ? name.otherKind : name.thisKind);
  }
  return text;
}

// The command line in use as the registry holds it: the one HKEY_CLASSES_ROOT shows, else
// the user's that it does not show.
std::string CommandLineInUse(const Findings& f) {
  using application::RegistrationStatus;
  const bool seen = f.location.status != RegistrationStatus::NoKey;
  const ProgramLocation& inUse = seen ? f.location : f.userClasses;
  if (inUse.status == RegistrationStatus::TooLong) return f.rawValue;
  const bool read =
      inUse.status != RegistrationStatus::NoKey && inUse.status != RegistrationStatus::Unreadable;
  return read ? inUse.commandLine : std::string();
}

// The program path at the start of commandLine, as the DLL cuts it (after its last
// ".exe"), and "" when there is no ".exe" to cut after.
std::string ProgramPathPart(std::string text) {
  application::TrimAfterExe(text.data());
  text.resize(std::strlen(text.c_str()));
  return EndsWithExe(text) ? text : std::string();
}

// text with each %VARIABLE% of this process's environment replaced; "" when that fails.
std::string Expanded(const std::string& text) {
  const DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
  if (needed == 0) return std::string();
  std::string expanded(needed, '\0');
  const DWORD written = ExpandEnvironmentStringsA(text.c_str(), &expanded[0], needed);
  if (written == 0 || written > needed) return std::string();
  expanded.resize(written - 1);
  return expanded;
}

// A registration of pathPart, stored so that its variables are expanded.
RegistrationProposal Proposal(Basis basis, const std::string& pathPart) {
  RegistrationProposal proposal;
  proposal.basis = basis;
  proposal.commandLine = pathPart + kDocumentArgument;
  proposal.expandable = !VariablesIn(pathPart).empty();
  proposal.path = proposal.expandable ? Expanded(pathPart) : pathPart;
  proposal.reachesProgram = !proposal.path.empty() && IsFile(proposal.path.c_str());
  return proposal;
}

// Whether the DLL can take the proposal's program path: stored and expanded, the command
// line stays within what it reads, and the path within what Windows takes.
bool Fits(const RegistrationProposal& proposal) {
  const std::size_t longest = application::kLongestExpandedCommandLine;
  const std::size_t expanded =
      proposal.expandable ? Expanded(proposal.commandLine).size() : proposal.commandLine.size();
  return !proposal.path.empty() && proposal.path.size() < MAX_PATH &&
         proposal.commandLine.size() <= longest && expanded <= longest;
}

// The candidates, best first: the one in use (its folders named alike for both kinds of
// host), through the other kind's folder, by its short path, where an installer puts it.
std::vector<RegistrationProposal> Candidates(const Findings& f, const std::string& pathPart) {
  std::vector<RegistrationProposal> candidates;
  if (!pathPart.empty()) {
    const std::string thisKind = Is64BitWindows() ? SharedNamed(pathPart, false) : pathPart;
    const std::string otherKind = Is64BitWindows() ? SharedNamed(pathPart, true) : pathPart;
    candidates.push_back(Proposal(Basis::InUse, thisKind));
    if (otherKind != thisKind) candidates.push_back(Proposal(Basis::OtherFolder, otherKind));
  }
  if (!f.shortPath.empty()) candidates.push_back(Proposal(Basis::ShortPath, f.shortPath));
  const std::vector<std::string> installed = InstallationFolderPrograms();
  std::transform(installed.begin(), installed.end(), std::back_inserter(candidates),
                 [](const std::string& p) { return Proposal(Basis::InstallationFolder, p); });
  return candidates;
}

}  // namespace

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

std::string Variable(const char* name) {
  char value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

bool EndsWithExe(const std::string& path) {
  constexpr std::size_t kExeLength = 4;
  return path.size() > kExeLength && _stricmp(path.c_str() + path.size() - kExeLength, ".exe") == 0;
}

bool Folderless(const std::string& path) {
  return !application::IsFullyQualifiedPath(path.c_str()) && VariablesIn(path).empty();
}

std::string Unslashed(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return folder;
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

std::string OtherKindPath(const ProgramLocation& location) {
  if (!Is64BitWindows() || !location.Found() ||
      location.type != platform::ValueType::ExpandableText) {
    return std::string();
  }
  const std::string path = Expanded(ProgramPathPart(SharedNamed(location.commandLine, true)));
  return _stricmp(path.c_str(), location.path) != 0 ? path : std::string();
}

RegistrationProposal ProposeRegistration(const Findings& f) {
  const std::string pathPart = ProgramPathPart(Unquoted(CommandLineInUse(f)));
  const std::vector<RegistrationProposal> candidates = Candidates(f, pathPart);
  const auto reaching = std::find_if(candidates.begin(), candidates.end(),
                                     [](const auto& c) { return Fits(c) && c.reachesProgram; });
  RegistrationProposal chosen = reaching != candidates.end() ? *reaching : RegistrationProposal{};
  // Leading nowhere, the registration in use with its form mended still mends the form;
  // not a path without a folder, which stays a path the DLL never takes.
  if (chosen.basis == Basis::None && !pathPart.empty()) {
    const RegistrationProposal mended = Candidates(f, pathPart).front();
    if (Fits(mended) && !Folderless(mended.path)) chosen = mended;
  }
  if (chosen.basis != Basis::None) chosen.classes = f.fromUser ? kUserClasses : kMachineClasses;
  return chosen;
}

}  // namespace doctor

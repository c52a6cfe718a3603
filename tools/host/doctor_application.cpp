// vexhost doctor: the Vexilon application's program file, and a running copy.
#include "doctor.h"  // <windows.h> first

#include <psapi.h>
#include <tlhelp32.h>

#include <cstring>

#include "application/launcher.h"
#include "numbers/two_decimals.h"
#include "translation/messages.h"
#include "translation/version_gate.h"

namespace doctor {
namespace {

// Offsets of the PE header that tell a Windows program.
constexpr std::size_t kHeaderBytes = 4096;
constexpr std::size_t kNewHeaderOffset = 0x3C;  // e_lfanew of the MS-DOS header
constexpr std::size_t kMachineOffset = 4;       // after "PE\0\0"
constexpr std::size_t kCharacteristicsOffset = 22;
constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kFileIsDll = 0x2000;

template <class Number>
Number ReadAt(const unsigned char* bytes, std::size_t offset) {
  Number value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

}  // namespace

ProgramKind ReadProgramKind(const char* path, bool* library) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ProgramKind::Unreadable;
  unsigned char header[kHeaderBytes] = {};
  DWORD read = 0;
  const BOOL ok = ReadFile(file, header, sizeof header, &read, nullptr);
  CloseHandle(file);
  if (!ok) return ProgramKind::Unreadable;
  if (read < kNewHeaderOffset + 4 || header[0] != 'M' || header[1] != 'Z') {
    return ProgramKind::NotWindows;
  }
  const auto pe = ReadAt<std::uint32_t>(header, kNewHeaderOffset);
  if (pe > read - kCharacteristicsOffset - 2 || std::memcmp(header + pe, "PE\0\0", 4) != 0) {
    return ProgramKind::NotWindows;
  }
  if (library != nullptr) {
    *library = (ReadAt<std::uint16_t>(header, pe + kCharacteristicsOffset) & kFileIsDll) != 0;
  }
  switch (ReadAt<std::uint16_t>(header, pe + kMachineOffset)) {
    case kMachineI386:
      return ProgramKind::Windows32;
    case kMachineAmd64:
      return ProgramKind::Windows64;
    default:
      return ProgramKind::WindowsOther;
  }
}

namespace {

// What a translation answers for a program that the version gate refuses.
std::string RefusalAnswer(const translation::Refusal& refusal) {
  translation::Field message;
  translation::ComposeRefusal(refusal, message);
  return Format("a translation answers \"%s\"", FromAnsi(message).c_str());
}

std::string GateText() {
  char text[numbers::kTwoDecimalsCapacity];
  numbers::WriteTwoDecimals(numbers::Narrow(translation::kLastVersionUnableToTranslate), text);
  return text;
}

std::string ProcessImage(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (process == nullptr) return std::string();
  char image[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameExA(process, nullptr, image, sizeof image);
  CloseHandle(process);
  return length > 0 ? FromAnsi(image, length) : std::string();
}

}  // namespace

std::vector<DWORD> ProcessesOf(const char* programPath) {
  std::vector<DWORD> ids;
  const std::string path = programPath;
  const std::string name = path.substr(path.find_last_of('\\') + 1);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (_stricmp(entry.szExeFile, name.c_str()) != 0) continue;
    const std::string image = ProcessImage(entry.th32ProcessID);
    if (image.empty() || _stricmp(image.c_str(), FromAnsi(programPath).c_str()) == 0) {
      ids.push_back(entry.th32ProcessID);
    }
  }
  CloseHandle(snapshot);
  return ids;
}

std::optional<Check> CheckProgram(const Findings& findings, const Check& registration) {
  if (findings.getPath == nullptr) return std::nullopt;
  Check check("program");
  if (!findings.location.Found()) {
    check.status = Status::Fail;
    check.found = "GetVexilonPath gives no program path to look at";
    check.fix = registration.fix;
    check.command = registration.command;
    return check;
  }
  const char* path = findings.location.path;
  const std::string shown = FromAnsi(path);
  // A path with nothing at it, or a folder, has no version: always refused.
  translation::Refusal refusal = {translation::Refusal::Reason::NoAccess, application::kNoVersion,
                                  path};
  const bool asked = translation::MayTranslate(findings.version.version, path, &refusal);
  if (!application::IsFullyQualifiedPath(path)) {  // never looked up: the registration's fault
    check.status = Status::Fail;
    check.found = "nothing at '" + shown +
                  "' for the DLL, which looks for the program by its full path only; " +
                  RefusalAnswer(refusal);
    check.fix = registration.fix;
    check.command = registration.command;
    return check;
  }
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES;
    check.status = Status::Fail;
    check.found = (folder ? "'" + shown + "' is a folder, not a program file"
                          : "nothing at '" + shown + "'") +
                  "; " + RefusalAnswer(refusal);
    const RegistrationProposal& proposal = findings.proposal;
    if (proposal.reachesProgram) {
      check.fix = DescribeProposal(proposal);
      check.command = proposal.command;
    } else if (folder) {
      check.fix = "Register the path of the program file itself, not of the folder '" + shown +
                  "', or install Vexilon so that its program file is there.";
    } else {
      check.fix = Format(
          "Install Vexilon so that its program file is '%s', or register the path "
          "of its program file where it is installed: %s.",
          shown.c_str(), DescribeFolderOf(path).c_str());
    }
    return check;
  }

  bool library = false;
  const ProgramKind kind = ReadProgramKind(path, &library);
  switch (library ? ProgramKind::NotWindows : kind) {
    case ProgramKind::Unreadable:
      check.found = "'" + shown + "' is a file that cannot be read";
      break;
    case ProgramKind::NotWindows:
      check.status = Status::Fail;
      check.found = "'" + shown + "' is a file, but not a Windows program";
      check.fix = "Reinstall Vexilon: '" + shown + "' is not its program file.";
      break;
    case ProgramKind::Windows32:
      check.found = "'" + shown + "': a 32-bit Windows program";
      break;
    case ProgramKind::Windows64:
      check.found = "'" + shown + "': a 64-bit Windows program";
      break;
    case ProgramKind::WindowsOther:
      check.found = "'" + shown + "': a Windows program for another processor";
      break;
  }

  const bool damaged = findings.version.status == application::VersionStatus::Damaged;
  check.found +=
      damaged ? ", the program's version resource is damaged: " + DescribeDamage(findings.version)
              : ", " + DescribeFileVersion(findings.version);
  if (asked) {
    check.found += Format(": above %s, so the DLL asks it to translate", GateText().c_str());
    return check;
  }
  check.found += "; " + RefusalAnswer(refusal);
  if (check.status == Status::Fail) return check;
  check.status = Status::Fail;
  check.fix = damaged ? "Reinstall Vexilon: '" + shown +
                            "' is damaged, and the DLL reads no version from a version resource "
                            "whose lengths do not hold together."
              : refusal.reason != translation::Refusal::Reason::OldVersion
                  ? "Reinstall Vexilon: the DLL reads no version from '" + shown +
                        "', and asks only versions above " + GateText() + " to translate."
                  : "Install a version of Vexilon above " + GateText() + ": the DLL does not ask " +
                        FromAnsi(findings.version.text) + " to translate.";
  return check;
}

Check CheckRunningCopy(const Findings& findings, const Check& registration,
                       const std::optional<Check>& program) {
  Check check("running-copy");
  const std::string windowClass = Format("the class \"%s\"", application::kMainWindowClass);
  HWND window = FindWindowA(application::kMainWindowClass, nullptr);
  if (window == nullptr) {
    check.found = "no window of " + windowClass;
    if (findings.getPath == nullptr) return check;
    if (!findings.location.Found()) {
      check.status = Status::Warn;
      check.found +=
          Format(": RunVexilon would show the box \"%s\"", application::kNotInstalledText);
      check.fix = registration.fix;
      check.command = registration.command;
      return check;
    }
    const std::string path = FromAnsi(findings.location.path);
    if (!application::IsFullyQualifiedPath(findings.location.path)) {
      check.status = Status::Warn;
      check.found +=
          ": RunVexilon would start nothing, since '" + path + "' is no full path, and say nothing";
      check.fix = registration.fix;
      check.command = registration.command;
      return check;
    }
    if (!findings.startProbe) {
      check.status = Status::Warn;
      check.found += ": RunVexilon would try to start '" + path +
                     "', which is no program file, and fail without a word";
      if (program) {
        check.fix = program->fix;
        check.command = program->command;
      }
      return check;
    }
    const StartProbe& probe = *findings.startProbe;
    check.found += ": RunVexilon would start '" + path + "', which " + DescribeStartProbe(probe);
    switch (probe.outcome) {
      case StartProbe::Outcome::StaysUp:
        if (probe.window) break;
        check.status = Status::Warn;
        check.fix = Format(
            "See whether '%s' is the Vexilon application: it makes no window of the class "
            "\"%s\", so RunVexilon finds no running copy and starts another each time.",
            path.c_str(), application::kMainWindowClass);
        break;
      case StartProbe::Outcome::Unwatched:
        break;
      case StartProbe::Outcome::Exits:
      case StartProbe::Outcome::NotStarted:
        check.status = Status::Warn;
        check.fix = WhyItEndsFix(findings.location.path, probe);
        break;
    }
    return check;
  }

  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  const std::string image = ProcessImage(processId);
  check.found = "a window of " + windowClass + Format(" (process %lu", processId) +
                (image.empty() ? "" : ", '" + image + "'") + ")";
  if (IsIconic(window)) {
    check.found += ", minimised: RunVexilon would bring it to the front and restore it";
  } else if (IsWindowVisible(window)) {
    check.found += ", shown: RunVexilon would bring it to the front";
  } else {
    check.status = Status::Warn;
    check.found += ", hidden: RunVexilon would bring it to the front, where nobody sees it";
    check.fix = Format("End that copy of Vexilon (process %lu), then start it again.", processId);
    check.command = Format("taskkill /PID %lu", processId);
  }
  return check;
}

std::string WhyItEndsFix(const char* programPath, const StartProbe& probe) {
  const std::string program = FromAnsi(programPath);
  if (probe.outcome == StartProbe::Outcome::NotStarted) {
    return Format("Start '%s' by hand to see why the shell cannot (%s).", program.c_str(),
                  ErrorText(probe.error, "it").c_str());
  }
  return Format(
      "Start '%s' by hand to see why it ends at once: at a command prompt, start \"\" /wait "
      "%s, then echo %%errorlevel%% gives its exit code (%lu here). A program that ends before "
      "its window shows often cannot make the window; under Wine, look for a graphics driver.",
      program.c_str(), PromptArgument(program).c_str(), probe.exitCode);
}

}  // namespace doctor

// vexhost doctor: the Vexilon application's program file, and a running copy.
#include "doctor.h"  // <windows.h> first

#include <psapi.h>

#include <cstring>

#include "application/launcher.h"
#include "numbers/two_decimals.h"
#include "translation/messages.h"
#include "translation/version_gate.h"

namespace doctor {
namespace {

// What the file's header says it is.
enum class ProgramKind { Unreadable, NotWindows, Library, Windows32, Windows64, WindowsOther };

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

ProgramKind ReadProgramKind(const char* path) {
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
  if (ReadAt<std::uint16_t>(header, pe + kCharacteristicsOffset) & kFileIsDll) {
    return ProgramKind::Library;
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

std::optional<Check> CheckProgram(const Findings& findings) {
  if (findings.getPath == nullptr) return std::nullopt;
  Check check("program");
  if (!findings.location.Found()) {
    check.status = Status::Fail;
    check.found = "GetVexilonPath gives no program path to look at";
    check.fix = "Register the program first (see the registration check).";
    return check;
  }
  const char* path = findings.location.path;
  const std::string shown = FromAnsi(path);
  // A path with nothing at it, or a folder, has no version: always refused.
  translation::Refusal refusal = {translation::Refusal::Reason::NoAccess, application::kNoVersion,
                                  path};
  const bool asked = translation::MayTranslate(findings.version.version, path, &refusal);
  if (!application::IsFullyQualifiedPath(path)) {  // never looked up: see the registration
    check.status = Status::Fail;
    check.found = "nothing at '" + shown +
                  "' for the DLL, which looks for the program by its full path only; " +
                  RefusalAnswer(refusal);
    check.fix = NotFullPathFix(findings);
    return check;
  }
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    check.status = Status::Fail;
    check.found = "nothing at '" + shown + "'; " + RefusalAnswer(refusal);
    check.fix =
        "Install Vexilon at that path, or register the path of the program file where it "
        "is installed (see the registration check).";
    return check;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    check.status = Status::Fail;
    check.found = shown + " is a folder, not a program file; " + RefusalAnswer(refusal);
    check.fix =
        "Register the path of the program file itself, not of a folder (see the "
        "registration check).";
    return check;
  }

  switch (ReadProgramKind(path)) {
    case ProgramKind::Unreadable:
      check.found = "'" + shown + "' is a file that cannot be read";
      break;
    case ProgramKind::NotWindows:
    case ProgramKind::Library:
      check.status = Status::Fail;
      check.found = "'" + shown + "' is a file, but not a Windows program";
      check.fix = "Reinstall Vexilon: the registered file is not its program.";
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
  check.fix = damaged ? "Reinstall Vexilon: its program file is damaged, and the DLL reads no "
                        "version from a version resource whose lengths do not hold together."
              : refusal.reason != translation::Refusal::Reason::OldVersion
                  ? "Reinstall Vexilon: the DLL reads no version from its program file, and "
                    "asks only versions above " +
                        GateText() + " to translate."
                  : "Install a version of Vexilon above " + GateText() +
                        ": the DLL does not ask this one to translate.";
  return check;
}

Check CheckRunningCopy(const Findings& findings) {
  Check check("running-copy");
  const std::string windowClass = Format("the class \"%s\"", application::kMainWindowClass);
  HWND window = FindWindowA(application::kMainWindowClass, nullptr);
  if (window == nullptr) {
    check.found = "no window of " + windowClass;
    if (findings.getPath == nullptr) return check;
    if (findings.location.Found()) {
      const std::string program = FromAnsi(findings.location.path);
      const DWORD attributes = GetFileAttributesA(findings.location.path);
      if (!application::IsFullyQualifiedPath(findings.location.path)) {
        check.status = Status::Warn;
        check.found += ": RunVexilon would start nothing, since '" + program +
                       "' is no full path, and say nothing";
        check.fix = NotFullPathFix(findings);
      } else if (attributes != INVALID_FILE_ATTRIBUTES &&
                 (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        check.found += ": RunVexilon would start '" + program + "'";
      } else {
        check.status = Status::Warn;
        check.found += ": RunVexilon would try to start '" + program +
                       "', which is no program file, and fail without a word";
        check.fix = "Mend the program path (see the registration and program checks).";
      }
    } else {
      check.status = Status::Warn;
      check.found +=
          Format(": RunVexilon would show the box \"%s\"", application::kNotInstalledText);
      check.fix = "Register the program (see the registration check).";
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
    check.fix = Format("End that copy (taskkill /PID %lu), then start Vexilon again.", processId);
  }
  return check;
}

}  // namespace doctor

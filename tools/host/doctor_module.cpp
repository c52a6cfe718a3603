// vexhost doctor: the DLL itself, and version resources as the DLL's version probe reads
// them.
#include <cstring>

#include "doctor.h"
#include "generated/dll_exports.h"

namespace doctor {
namespace {

// Error codes of a failed load that have a fix of their own.
constexpr DWORD kModuleNotFound = ERROR_MOD_NOT_FOUND;
constexpr DWORD kNotThisArchitecture = ERROR_BAD_EXE_FORMAT;

std::string LoadFix(const DllLoad& dll) {
  switch (dll.error) {
    case kModuleNotFound:
      return "Put VexilonDll.dll into the folder of the program that loads it (here vexhost.exe),"
             " or name the file with --dll PATH.";
    case kNotThisArchitecture:
      return Format("Use the %s VexilonDll.dll of the %s package: this file is not one.", kBits,
                    kPackageArch);
    default:
      return "Reinstall VexilonDll.dll from its package: Windows refuses to load this file.";
  }
}

}  // namespace

std::string DescribeDamage(const application::BlockCheck& block) {
  using application::BlockFault;
  const unsigned at = block.offset;
  const unsigned claimed = block.claimed;
  const unsigned room = block.room;
  switch (block.fault) {
    case BlockFault::None:
      break;
    case BlockFault::ShorterThanHeader:
      return Format("its %u bytes are fewer than the %u of its root's header", room, claimed);
    case BlockFault::RootLength:
      return claimed > room
                 ? Format("its root's length, %u bytes, is more than the %u bytes read", claimed,
                          room)
                 : Format("its root's length, %u bytes, is less than its header", claimed);
    case BlockFault::ChildLength:
      return claimed > room ? Format(
                                  "the length of the node at byte %u, %u bytes, is more than "
                                  "the %u left in the node around it",
                                  at, claimed, room)
                            : Format(
                                  "the length of the node at byte %u, %u bytes, is less than "
                                  "its header",
                                  at, claimed);
    case BlockFault::KeyUnterminated:
      return Format(
          "the name of the node at byte %u does not end within the node's length, "
          "%u bytes",
          at, claimed);
    case BlockFault::ValueLength:
      return Format(
          "the length of the value of the node at byte %u, %u bytes, is more than the "
          "%u left in the node",
          at, claimed, room);
    case BlockFault::TooDeep:
      return Format("the node at byte %u has children %u levels deep, more than %u", at, claimed,
                    room);
  }
  return "no fault";
}

std::string DescribeFileVersion(const application::ProgramVersion& version) {
  using application::VersionStatus;
  if (version.status == VersionStatus::NoResource) return "no version resource";
  if (version.status == VersionStatus::Damaged) {
    return "a damaged version resource (" + DescribeDamage(version.block) + ")";
  }
  if (version.status == VersionStatus::NoTranslation) {
    return "a version resource without a translation entry";
  }
  const std::string table = Format("%04x%04x", version.language, version.codePage);
  if (version.status == VersionStatus::NoText) return "no FileVersion in the string table " + table;
  // The probe keeps the start of a longer text for showing.
  const bool cut = version.textLength > std::strlen(version.text);
  return "FileVersion '" + FromAnsi(version.text) + (cut ? "..." : "") + "' (string table " +
         table + ")";
}

Check CheckDll(const Findings& findings) {
  Check check("dll");
  const DllLoad& dll = findings.dll;
  if (dll.module == nullptr) {
    check.status = Status::Fail;
    check.found = "cannot load '" + FromAnsi(dll.name) + "' (" + ErrorText(dll.error) +
                  "): the checks that need the DLL are left out";
    check.fix = LoadFix(dll);
    return check;
  }

  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(dll.module, path, sizeof path);
  const std::string file = length > 0 && length < sizeof path ? path : dll.name;
  check.found = "'" + FromAnsi(file.c_str()) +
                "': " + DescribeFileVersion(application::ProbeVersion(file.c_str()));

  std::string missing;
  for (const char* name : kDllExports) {
    if (GetProcAddress(dll.module, name) != nullptr) continue;
    missing += missing.empty() ? name : std::string(", ") + name;
  }
  const unsigned total = sizeof kDllExports / sizeof kDllExports[0];
  if (missing.empty()) {
    check.found += Format(", all %u exports present", total);
  } else {
    check.status = Status::Fail;
    check.found += ", exports missing: " + missing;
    check.fix = "Replace '" + FromAnsi(file.c_str()) +
                "' by the VexilonDll.dll of the package: this file is another DLL, or an old one.";
  }
  return check;
}

}  // namespace doctor

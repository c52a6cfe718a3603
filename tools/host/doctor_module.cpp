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

// Whether the DLL was named by a path (--dll), not by its name alone.
bool NamedByPath(const char* name) { return std::strpbrk(name, "\\/:") != nullptr; }

std::string FullPath(const char* name) {
  char full[MAX_PATH] = {};
  const DWORD length = GetFullPathNameA(name, sizeof full, full, nullptr);
  return length > 0 && length < sizeof full ? std::string(full) : std::string(name);
}

std::string OwnFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  const std::string own = length > 0 && length < sizeof path ? path : "";
  return own.substr(0, own.find_last_of('\\') + 1);
}

// A DLL of vexhost's kind beside vexhost.exe, other than the file notThis (a full path),
// as a fix names it: " 'C:\...\VexilonDll.dll', beside vexhost.exe, is one." (UTF-8); ""
// when there is none.
std::string PackageDllBeside(const std::string& notThis) {
  const std::string beside = OwnFolder() + "VexilonDll.dll";
  bool library = false;
  const ProgramKind kind = ReadProgramKind(beside.c_str(), &library);
  if (!library || kind != (kIs64Bit ? ProgramKind::Windows64 : ProgramKind::Windows32) ||
      _stricmp(beside.c_str(), notThis.c_str()) == 0) {
    return std::string();
  }
  return " '" + FromAnsi(beside.c_str()) + "', beside vexhost.exe, is one.";
}

// What the file at path is, for a DLL that would not load: "a 64-bit DLL", "no Windows
// program file at all", ...
std::string DescribeKind(const char* path) {
  bool library = false;
  const ProgramKind kind = ReadProgramKind(path, &library);
  const char* what = library ? "DLL" : "program";
  switch (kind) {
    case ProgramKind::Unreadable:
      return "a file that cannot be read";
    case ProgramKind::NotWindows:
      return "no Windows DLL at all";
    case ProgramKind::Windows32:
      return Format("a 32-bit %s", what);
    case ProgramKind::Windows64:
      return Format("a 64-bit %s", what);
    case ProgramKind::WindowsOther:
      return Format("a %s for another processor", what);
  }
  return std::string();
}

// Says in check what was found of a DLL that would not load, and how to mend it.
void ExplainLoadFailure(Check& check, const DllLoad& dll) {
  const std::string file = FullPath(dll.name);
  const std::string shown = FromAnsi(file.c_str());
  const std::string package =
      Format("the %s VexilonDll.dll of the %s package", kBits, kPackageArch);
  const bool there = GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
  switch (dll.error) {
    case kModuleNotFound:
      if (!NamedByPath(dll.name)) {
        const std::string folder = FromAnsi(OwnFolder().c_str());
        check.found += ": no VexilonDll.dll in '" + folder +
                       "' (vexhost's folder) nor on the system's search path";
        check.fix = "Copy " + package + " into '" + folder +
                    "', beside vexhost.exe, or give vexhost --dll and the full path of the "
                    "VexilonDll.dll that the host loads.";
      } else if (!there) {
        check.found += ": there is no file at '" + shown + "'";
        check.fix =
            "Give --dll the full path of the VexilonDll.dll that the host loads: "
            "nothing is at '" +
            shown + "' (" + DescribeFolderOf(file.c_str()) + ")." + PackageDllBeside(file);
      } else {
        check.found += ": the file is there, but Windows cannot find a DLL that it imports";
        check.fix =
            "Replace '" + shown + "' by " + package + ", which imports only Windows' own DLLs.";
      }
      return;
    case kNotThisArchitecture:
      check.found += ": '" + shown + "' is " + DescribeKind(file.c_str()) + ", and vexhost, like " +
                     "the host, is a " + kBits + " program";
      check.fix = "Use " + package + ": this file is not one." + PackageDllBeside(file) +
                  " A DLL of the other kind goes with the vexhost.exe of its own package and a "
                  "host of its own kind.";
      return;
    default:
      check.fix = "Replace '" + shown + "' by " + package + ": Windows refuses to load this file." +
                  PackageDllBeside(file);
      return;
  }
}

// Which number on the path from the PE headers to the version resource is wrong.
std::string DescribeImageDamage(const application::ImageCheck& image) {
  using application::ImageFault;
  const unsigned at = image.offset;
  const unsigned claimed = image.claimed;
  const unsigned room = image.room;
  switch (image.fault) {
    case ImageFault::None:
      break;
    case ImageFault::HeadersCut:
      return Format("its headers at byte %u run past the end of the file", at);
    case ImageFault::OptionalHeader:
      return Format(
          "its optional header at byte %u, %u bytes of kind 0x%X, is too short or of no "
          "known kind",
          at, claimed, room);
    case ImageFault::SectionTable:
      return Format("its section table at byte %u, %u sections, runs past the end of the file", at,
                    claimed);
    case ImageFault::SectionOverlap:
      return Format(
          "the section whose address is at byte %u starts at 0x%X, inside or before the "
          "section before it, which ends at 0x%X",
          at, claimed, room);
    case ImageFault::ResourceDirectory:
      return Format(
          "the address of its resource directory at byte %u, 0x%X, lies in no section's data "
          "in the file",
          at, claimed);
    case ImageFault::EntryCount:
      return Format(
          "the entry count of the resource directory at byte %u, %u, is more than the %u its "
          "section holds",
          at, claimed, room);
    case ImageFault::EntryOffset:
      return Format(
          "the resource directory entry at byte %u points to 0x%X, outside the %u bytes of "
          "its section or at the wrong kind of entry",
          at, claimed, room);
    case ImageFault::DataOutside:
      return Format(
          "its data entry at byte %u gives %u bytes at address 0x%X, outside the program's "
          "sections in the file",
          at, room, claimed);
    case ImageFault::DataEmpty:
      return Format("its data entry at byte %u gives it no bytes", at);
    case ImageFault::ResourceTable:
      return Format(
          "its resource table, from %u to %u (offsets at byte %u), does not lie in the file",
          claimed, room, at);
    case ImageFault::TypeList:
      return Format("the list of resource types at byte %u does not end in its table", at);
  }
  return "no fault";
}

std::string DescribeBlockDamage(const application::BlockCheck& block) {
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

}  // namespace

std::string DescribeDamage(const application::ProgramVersion& version) {
  return version.image.Sound() ? DescribeBlockDamage(version.block)
                               : DescribeImageDamage(version.image);
}

std::string DescribeFileVersion(const application::ProgramVersion& version) {
  using application::VersionStatus;
  if (version.status == VersionStatus::NoResource) return "no version resource";
  if (version.status == VersionStatus::Damaged) {
    return "a damaged version resource (" + DescribeDamage(version) + ")";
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
    check.found = "cannot load '" + FromAnsi(dll.name) + "' (" +
                  ErrorText(dll.error, "'" + FromAnsi(FullPath(dll.name).c_str()) + "'") + ")";
    ExplainLoadFailure(check, dll);
    check.found += "; the checks that need the DLL are left out";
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
    check.fix = "Replace '" + FromAnsi(file.c_str()) + "' by " +
                Format("the %s VexilonDll.dll of the %s package", kBits, kPackageArch) +
                ": this file is another DLL, or an old one.";
  }
  return check;
}

}  // namespace doctor

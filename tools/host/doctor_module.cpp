// vexhost doctor: the DLL itself, and version resources as the DLL's version probe reads
// them.
#include <cstring>
#include <vector>

#include "application/version_probe.h"
#include "generated/dll_exports.h"
#include "doctor.h"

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

FileVersion ReadFileVersion(const char* path) {
  FileVersion version;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &handle);
  if (size == 0) return version;
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path, handle, size, block.data())) return version;
  version.hasResource = true;

  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), application::kTranslationBlock, &value, &length) ||
      value == nullptr || length < application::kTranslationEntrySize) {
    return version;
  }
  version.hasTranslation = true;
  std::memcpy(&version.language, value, sizeof version.language);
  std::memcpy(&version.codePage, static_cast<const char*>(value) + sizeof version.language,
              sizeof version.codePage);

  char subBlock[application::kFileVersionBlockCapacity];
  application::NameFileVersionBlock(version.language, version.codePage, subBlock);
  if (!VerQueryValueA(block.data(), subBlock, &value, &length) || value == nullptr) {
    return version;
  }
  const char* text = static_cast<const char*>(value);
  const void* end = std::memchr(text, '\0', length);
  version.hasText = true;
  version.text.assign(text, end != nullptr ? static_cast<const char*>(end) - text : length);
  return version;
}

std::string DescribeFileVersion(const FileVersion& version) {
  if (!version.hasResource) return "no version resource";
  if (!version.hasTranslation) return "a version resource without a translation entry";
  const std::string table = Format("%04x%04x", version.language, version.codePage);
  if (!version.hasText) return "no FileVersion in the string table " + table;
  return "FileVersion '" + FromAnsi(version.text.c_str()) + "' (string table " + table + ")";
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
  check.found =
      "'" + FromAnsi(file.c_str()) + "': " + DescribeFileVersion(ReadFileVersion(file.c_str()));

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

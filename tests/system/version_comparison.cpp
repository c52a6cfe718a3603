// The DLL's reader of version resources held against the system's on the real files of a
// Windows installation: every file below the Windows folder and the program folders that
// starts as a program does ("MZ"), read by the version probe (the logic over the Windows
// platform layer, as the DLL reads it) and by GetFileVersionInfoA and VerQueryValueA in the
// same process. For each file both must find the same: no version resource, none with a
// translation entry, no "FileVersion" in the table the first entry names, or the same first
// entry and the same "FileVersion" text. A file where they differ is listed; the exit code
// is the number of files that differ (at most 100).
//
// On 64-bit Windows a 32-bit process sees the 32-bit system folder as system32, so that it
// does not read syswow64 a second time.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "application/version_probe.h"

namespace {

constexpr std::size_t kMostListed = 100;

// What a reader found in a file: how far it came, and on Read the first translation entry
// and the text.
struct Found {
  enum Stage { None, NoTranslation, NoText, Read } stage = None;
  unsigned language = 0;
  unsigned codePage = 0;
  std::string text;
  bool operator==(const Found& other) const {
    return stage == other.stage && language == other.language && codePage == other.codePage &&
           text == other.text;
  }
};

std::string Describe(const Found& found) {
  static const char* const kStages[] = {"no version resource", "no translation entry",
                                        "no FileVersion", "FileVersion"};
  std::string out = kStages[found.stage];
  if (found.stage == Found::NoText || found.stage == Found::Read) {
    char entry[16];
    std::snprintf(entry, sizeof entry, " %04x%04x", found.language, found.codePage);
    out += entry;
  }
  if (found.stage == Found::Read) out += " '" + found.text + "'";
  return out;
}

// The system's reader, as a program asks it.
Found SystemReads(const std::string& path) {
  Found found;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return found;
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return found;
  void* value = nullptr;
  UINT length = 0;
  found.stage = Found::NoTranslation;
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4) {
    return found;
  }
  WORD entry[2];
  std::memcpy(entry, value, sizeof entry);
  found.language = entry[0];
  found.codePage = entry[1];
  found.stage = Found::NoText;
  char subBlock[64];
  std::snprintf(subBlock, sizeof subBlock, "\\StringFileInfo\\%04x%04x\\FileVersion", entry[0],
                entry[1]);
  if (!VerQueryValueA(block.data(), subBlock, &value, &length) || value == nullptr) return found;
  found.stage = Found::Read;
  found.text.assign(static_cast<const char*>(value),
                    strnlen(static_cast<const char*>(value), length));
  // The probe keeps the start of the text, and its whole length.
  if (found.text.size() >= application::kVersionTextCapacity) {
    found.text = found.text.substr(0, application::kVersionTextCapacity - 1) + "...";
  }
  return found;
}

// The DLL's reader.
Found DllReads(const std::string& path, application::ProgramVersion* read) {
  using application::VersionStatus;
  const application::ProgramVersion& version = *read = application::ProbeVersion(path.c_str());
  Found found;
  switch (version.status) {
    case VersionStatus::NoResource:
    case VersionStatus::Damaged:
      return found;
    case VersionStatus::NoTranslation:
      found.stage = Found::NoTranslation;
      return found;
    case VersionStatus::NoText:
      found.stage = Found::NoText;
      break;
    case VersionStatus::Read:
      found.stage = Found::Read;
      found.text = version.text;
      if (version.textLength > found.text.size()) found.text += "...";
      break;
  }
  found.language = version.language;
  found.codePage = version.codePage;
  return found;
}

bool StartsAsAProgram(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char start[2] = {};
  DWORD read = 0;
  const bool program = ReadFile(file, start, sizeof start, &read, nullptr) && read == 2 &&
                       start[0] == 'M' && start[1] == 'Z';
  CloseHandle(file);
  return program;
}

struct Tally {
  unsigned files = 0;
  unsigned withVersion = 0;  // the system reads a version resource
  unsigned agreeing = 0;
  unsigned sixteenBit = 0;  // NE files
  unsigned sixteenBitWithVersion = 0;
  std::vector<std::string> differences;
};

void Compare(const std::string& path, Tally* tally) {
  if (!StartsAsAProgram(path)) return;
  ++tally->files;
  application::ProgramVersion read;
  const Found ours = DllReads(path, &read);
  const Found theirs = SystemReads(path);
  if (theirs.stage != Found::None) ++tally->withVersion;
  if (read.image.kind == application::ImageKind::Ne) {
    ++tally->sixteenBit;
    if (theirs.stage != Found::None) ++tally->sixteenBitWithVersion;
  }
  if (ours == theirs) {
    ++tally->agreeing;
    return;
  }
  tally->differences.push_back(path + ": the system finds " + Describe(theirs) + ", the DLL " +
                               (read.status == application::VersionStatus::Damaged
                                    ? std::string("a damaged file")
                                    : Describe(ours)));
}

void Walk(const std::string& folder, bool skipSysWow64, Tally* tally) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "\\" + name;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
      if (skipSysWow64 && lstrcmpiA(name.c_str(), "syswow64") == 0) continue;
      Walk(path, skipSysWow64, tally);
    } else {
      Compare(path, tally);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

int main() {
  char windows[MAX_PATH];
  if (GetWindowsDirectoryA(windows, MAX_PATH) == 0) return 1;
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  const DWORD start = GetTickCount();
  Tally tally;
  Walk(windows, wow64 != FALSE, &tally);
  for (const char* programs : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
    char folder[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA(programs, folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) continue;
    // The same folder under two names is walked once.
    static std::vector<std::string> walked;
    bool seen = false;
    for (const std::string& earlier : walked)
      seen = seen || lstrcmpiA(earlier.c_str(), folder) == 0;
    if (seen) continue;
    walked.push_back(folder);
    Walk(folder, false, &tally);
  }
  for (const std::string& difference : tally.differences) std::printf("%s\n", difference.c_str());
  std::printf(
      "%u programs read (%u with a version resource the system reads; %u of them 16-bit, %u "
      "of those with one): %u agree, %zu differ (%s process, %.1f s)\n",
      tally.files, tally.withVersion, tally.sixteenBit, tally.sixteenBitWithVersion, tally.agreeing,
      tally.differences.size(), sizeof(void*) == 8 ? "64-bit" : "32-bit",
      (GetTickCount() - start) / 1000.0);
  return static_cast<int>(tally.differences.size() < kMostListed ? tally.differences.size()
                                                                 : kMostListed);
}

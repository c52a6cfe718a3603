#include "locator.h"

#include <cstdint>
#include <cstring>

#include "platform/guards.h"

namespace application {
namespace {

constexpr char kExtension[] = ".exe";
constexpr std::size_t kExtensionLength = sizeof kExtension - 1;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsExtensionAt(const char* text) {
  for (std::size_t i = 0; i < kExtensionLength; ++i) {
    if (LowerAscii(text[i]) != kExtension[i]) return false;
  }
  return true;
}

// Terminates the value the registry handed back. It may lack its zero: then it is
// terminated right after the bytes written when that still fits; a value that fills the
// whole buffer without a terminator is too long. Returns false for a value too long.
bool TerminateValue(char (&buffer)[kProgramPathCapacity], std::uint32_t written) {
  if (written > 0 && buffer[written - 1] == '\0') return true;
  if (written >= kProgramPathCapacity) return false;
  buffer[written] = '\0';
  return true;
}

long OpenRegistration(RegistrationSource source, platform::RegistryKey* key) {
  using platform::RegistryRoot;
  switch (source) {
    case RegistrationSource::ClassesRoot:
      break;
    case RegistrationSource::ClassesRoot64Bit:
      return platform::OpenRegistryKey(RegistryRoot::ClassesRoot, kRegistrationKey,
                                       platform::kKeyRead | platform::kKey64BitView, key);
    case RegistrationSource::MachineClasses:
      return platform::OpenRegistryKey(RegistryRoot::LocalMachine, kClassesSubKey,
                                       platform::kKeyRead, key);
    case RegistrationSource::UserClasses:
      return platform::OpenRegistryKey(RegistryRoot::CurrentUser, kClassesSubKey,
                                       platform::kKeyRead, key);
  }
  return platform::OpenRegistryKey(RegistryRoot::ClassesRoot, kRegistrationKey, platform::kKeyRead,
                                   key);
}

// The value of the opened key, read into location as far as it goes.
RegistrationStatus ReadRegistration(platform::RegistryKey key, ProgramLocation& location) {
  std::uint32_t size = kProgramPathCapacity;
  const long read = platform::QueryDefaultValue(key, location.commandLine, &size, &location.type);
  if (read != 0) {
    location.commandLine[0] = '\0';
    if (read != platform::kErrorMoreData) return RegistrationStatus::Unreadable;
    location.valueBytes = size;  // the bytes the value needs
    return RegistrationStatus::TooLong;
  }
  location.valueBytes = size;
  if (size > kProgramPathCapacity || !TerminateValue(location.commandLine, size)) {
    location.commandLine[0] = '\0';  // never trust a larger count
    return RegistrationStatus::TooLong;
  }
  std::memcpy(location.expanded, location.commandLine, sizeof location.expanded);
  // Installers store "%ProgramFiles%\..." as expandable text. Windows' ShellExecute does
  // not expand variables in the file it starts (Wine's does), so the DLL does, before the cut.
  if (location.type == platform::ValueType::ExpandableText &&
      !ExpandCommandLine(location.expanded)) {
    location.expanded[0] = '\0';
    return RegistrationStatus::ExpansionFailed;
  }
  std::memcpy(location.path, location.expanded, sizeof location.path);
  TrimAfterExe(location.path);
  return RegistrationStatus::Found;
}

}  // namespace

ProgramLocation LocateProgram(RegistrationSource source) {
  ProgramLocation location;
  location.source = source;
  location.commandLine[0] = '\0';
  location.expanded[0] = '\0';
  location.path[0] = '\0';
  platform::UniqueKey key;
  if (OpenRegistration(source, key.Receive()) != 0) return location;
  location.status = ReadRegistration(key.Get(), location);
  return location;
}

bool IsFullyQualifiedPath(const char* path) {
  const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
  const char letter = LowerAscii(path[0]);
  if (letter >= 'a' && letter <= 'z' && path[1] == ':') return isSeparator(path[2]);
  if (!isSeparator(path[0]) || !isSeparator(path[1])) return false;
  // A share: a server's name, a separator and the share's name.
  std::size_t at = 2;
  if (path[at] == '\0' || isSeparator(path[at])) return false;
  while (path[at] != '\0' && !isSeparator(path[at])) ++at;
  if (path[at] == '\0') return false;
  ++at;
  return path[at] != '\0' && !isSeparator(path[at]);
}

bool ExpandCommandLine(char (&commandLine)[kProgramPathCapacity]) {
  // One byte more than the expansion may use: the ANSI form of the expansion may ask for
  // room beyond the text and its terminator, so its count alone is not trusted.
  char expanded[kLongestExpandedCommandLine + 2];
  const std::uint32_t needed =
      platform::ExpandEnvironmentText(commandLine, expanded, sizeof expanded);
  if (needed == 0 || needed > sizeof expanded) return false;
  const void* end = std::memchr(expanded, '\0', sizeof expanded);
  if (end == nullptr) return false;
  const auto length = static_cast<std::size_t>(static_cast<const char*>(end) - expanded);
  if (length > kLongestExpandedCommandLine) return false;
  std::memcpy(commandLine, expanded, length + 1);
  return true;
}

void TrimAfterExe(char* text) {
  const std::size_t length = std::strlen(text);
  if (length <= kExtensionLength) return;
  for (std::size_t n = length - kExtensionLength; n >= 1; --n) {
    if (IsExtensionAt(text + n)) {
      text[n + kExtensionLength] = '\0';
      return;
    }
  }
}

}  // namespace application

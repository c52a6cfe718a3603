#include "locator.h"

#include <cstdint>
#include <cstring>

#include <string>

#include "paths/short_form.h"
#include "platform/guards.h"

namespace application {
namespace {

constexpr char kExtension[] = ".exe";
constexpr std::size_t kExtensionLength = sizeof kExtension - 1;

using platform::WideChar;

template <class Char>
Char LowerAscii(Char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <class Char>
bool IsExtensionAt(const Char* text) {
  for (std::size_t i = 0; i < kExtensionLength; ++i) {
    if (LowerAscii(text[i]) != static_cast<Char>(kExtension[i])) return false;
  }
  return true;
}

template <class Char>
void TrimText(Char* text) {
  const std::size_t length = std::char_traits<Char>::length(text);
  if (length <= kExtensionLength) return;
  for (std::size_t n = length - kExtensionLength; n >= 1; --n) {
    if (IsExtensionAt(text + n)) {
      text[n + kExtensionLength] = 0;
      return;
    }
  }
}

// Terminates the value the registry handed back (written characters). It may lack its
// zero: then it is terminated right after the characters written when that still fits; a
// value that fills the whole buffer without a terminator is too long. Returns false for a
// value too long.
template <class Char>
bool TerminateValue(Char (&buffer)[kProgramPathCapacity], std::uint32_t written) {
  if (written > 0 && buffer[written - 1] == 0) return true;
  if (written >= kProgramPathCapacity) return false;
  buffer[written] = 0;
  return true;
}

std::uint32_t ExpandInto(const char* text, char* buffer, std::uint32_t capacity) {
  return platform::ExpandEnvironmentText(text, buffer, capacity);
}
std::uint32_t ExpandInto(const WideChar* text, WideChar* buffer, std::uint32_t capacity) {
  return platform::ExpandWideEnvironmentText(text, buffer, capacity);
}

// ExpandCommandLine, for either width of text.
template <class Char>
bool ExpandText(Char (&commandLine)[kProgramPathCapacity]) {
  // One character more than the expansion may use: the ANSI form of the expansion may ask
  // for room beyond the text and its terminator, so its count alone is not trusted.
  Char expanded[kLongestExpandedCommandLine + 2];
  const std::uint32_t needed = ExpandInto(commandLine, expanded, kLongestExpandedCommandLine + 2);
  if (needed == 0 || needed > kLongestExpandedCommandLine + 2) return false;
  const Char* end = std::char_traits<Char>::find(expanded, kLongestExpandedCommandLine + 2, 0);
  if (end == nullptr) return false;
  const auto length = static_cast<std::size_t>(end - expanded);
  if (length > kLongestExpandedCommandLine) return false;
  std::char_traits<Char>::copy(commandLine, expanded, length + 1);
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

// The registered program path read as wide text, the way ReadRegistration reads the ANSI
// text, into location.widePath; false when it cannot be read so, or is longer than any
// path.
bool ReadWidePath(platform::RegistryKey key, ProgramLocation& location) {
  WideChar text[kProgramPathCapacity];
  std::uint32_t size = sizeof text;
  platform::ValueType type = platform::ValueType::Other;
  if (platform::QueryDefaultValueWide(key, text, &size, &type) != 0 || size > sizeof text ||
      type != location.type || !TerminateValue(text, size / sizeof(WideChar))) {
    return false;
  }
  if (type == platform::ValueType::ExpandableText && !ExpandText(text)) return false;
  TrimAfterExe(text);
  const std::size_t length = std::char_traits<WideChar>::length(text);
  if (length >= platform::kWidePathCapacity) return false;
  std::char_traits<WideChar>::copy(location.widePath, text, length + 1);
  return true;
}

// Whether the code page spells the program path that the registration holds; where it
// does not, the path becomes the program's short path, when the code page spells that.
void CheckSpelling(platform::RegistryKey key, ProgramLocation& location) {
  // Other types are read as bytes: the ANSI reading is the value itself.
  if (location.type == platform::ValueType::Other || !ReadWidePath(key, location)) return;
  char spelled[kProgramPathCapacity];
  if (platform::SpellInAnsi(location.widePath, spelled, sizeof spelled) != 0) return;
  const std::uint32_t length = paths::SpellShortForm(location.widePath, spelled, sizeof spelled);
  if (length == 0) {
    location.spelling = PathSpelling::Unspellable;
    return;
  }
  location.spelling = PathSpelling::ShortForm;
  std::memcpy(location.path, spelled, length + 1);
}

}  // namespace

ProgramLocation LocateProgram(RegistrationSource source) {
  ProgramLocation location;
  location.source = source;
  location.commandLine[0] = '\0';
  location.expanded[0] = '\0';
  location.path[0] = '\0';
  location.widePath[0] = 0;
  platform::UniqueKey key;
  if (OpenRegistration(source, key.Receive()) != 0) return location;
  location.status = ReadRegistration(key.Get(), location);
  if (location.Found()) CheckSpelling(key.Get(), location);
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
  return ExpandText(commandLine);
}

void TrimAfterExe(char* text) { TrimText(text); }

void TrimAfterExe(WideChar* text) { TrimText(text); }

}  // namespace application

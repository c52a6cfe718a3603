#include "locator.h"

#include <cstdint>
#include <cstring>

#include "VexilonDll.h"
#include "platform/guards.h"

namespace application {
namespace {

static_assert(kProgramPathCapacity == VX_PATH_BUFFER_SIZE,
              "the host's path buffer holds what the locator reads");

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
bool TerminateValue(char* buffer, std::uint32_t written) {
  if (written > 0 && buffer[written - 1] == '\0') return true;
  if (written >= kProgramPathCapacity) return false;
  buffer[written] = '\0';
  return true;
}

}  // namespace

bool ExpandCommandLine(char* commandLine) {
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

extern "C" int VXAPI GetVexilonPath(char* path) {
  using namespace platform;
  UniqueKey key;
  if (OpenClassesRootKey(application::kRegistrationKey, kKeyRead, key.Receive()) != 0) {
    return 0;
  }
  std::uint32_t size = application::kProgramPathCapacity;
  ValueType type = ValueType::Other;
  if (QueryDefaultValue(key.Get(), path, &size, &type) != 0) return 0;
  if (size > application::kProgramPathCapacity) return 0;  // never trust a larger count
  if (!application::TerminateValue(path, size)) return 0;
  // Installers store "%ProgramFiles%\..." as expandable text. Windows' ShellExecute does
  // not expand variables in the file it starts (Wine's does), so the DLL does, before the cut.
  if (type == ValueType::ExpandableText && !application::ExpandCommandLine(path)) return 0;
  application::TrimAfterExe(path);
  return 1;
}

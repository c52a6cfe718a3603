#include "program_start.h"

#include <cstdint>

#include "locator.h"

namespace application {
namespace {

// The working directory passed to the shell: the empty text, never a null pointer.
constexpr char kNoWorkingDirectory[] = "";

// The shell's results up to 32 are error codes.
constexpr std::intptr_t kLastShellError = 32;

}  // namespace

bool StartProgram(const char* programPath, const char* parameters, platform::ShowState show) {
  // The shell would look any other path up in the current folder and the search path.
  if (!IsFullyQualifiedPath(programPath)) return false;
  return platform::ShellOpen(programPath, parameters, kNoWorkingDirectory, show) > kLastShellError;
}

}  // namespace application

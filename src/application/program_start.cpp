#include "program_start.h"

#include <cstdint>

namespace application {
namespace {

// The working directory passed to the shell: the empty text, never a null pointer.
constexpr char kNoWorkingDirectory[] = "";

// The shell's results up to 32 are error codes.
constexpr std::intptr_t kLastShellError = 32;

}  // namespace

bool StartProgram(const char* programPath, const char* parameters, platform::ShowState show) {
  return platform::ShellOpen(programPath, parameters, kNoWorkingDirectory, show) > kLastShellError;
}

}  // namespace application

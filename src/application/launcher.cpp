// RunVexilon: brings the Vexilon application up for the user.
#include "launcher.h"

#include <cstddef>

#include "VexilonDll.h"
#include "locator.h"
#include "platform/platform.h"

namespace application {
namespace {

// The parameter text handed to the program when it is started for the user.
constexpr std::size_t kParameterCapacity = 256;

}  // namespace
}  // namespace application

extern "C" void VXAPI RunVexilon() {
  using namespace platform;
  char path[application::kProgramPathCapacity] = {};

  // A copy that already runs is activated; nothing else is examined or started.
  const WindowHandle window = FindTopLevelWindow(application::kMainWindowClass);
  if (window != nullptr) {
    BringToForeground(window);
    if (IsMinimised(window)) ShowWindowAs(window, ShowState::Restore);
    return;
  }

  if (GetVexilonPath(path) == 1) {
    char parameters[application::kParameterCapacity];
    parameters[0] = '\0';
    // A failed start is silent: the shell's answer is not examined.
    ShellOpen(path, parameters, kNoWorkingDirectory, ShowState::Show);
    return;
  }

  ShowInformationBox(application::kNotInstalledText, application::kNotInstalledCaption);
}

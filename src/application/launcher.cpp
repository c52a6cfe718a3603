#include "launcher.h"

#include "locator.h"
#include "platform/platform.h"
#include "program_start.h"

namespace application {

void BringUpForUser() {
  using namespace platform;
  const WindowHandle window = FindTopLevelWindow(kMainWindowClass);
  if (window != nullptr) {
    BringToForeground(window);
    if (IsMinimised(window)) ShowWindowAs(window, ShowState::Restore);
    return;
  }

  const ProgramLocation location = LocateProgram();
  if (location.Found()) {
    StartProgram(location.path, "", ShowState::Show);  // the shell's answer is not examined
    return;
  }
  ShowInformationBox(kNotInstalledText, kNotInstalledCaption);
}

}  // namespace application

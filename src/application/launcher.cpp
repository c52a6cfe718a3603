#include "launcher.h"

#include "locator.h"
#include "platform/platform.h"
#include "program_start.h"

namespace application {

RunningCopy FindRunningCopy() {
  RunningCopy copy;
  copy.window = platform::FindTopLevelWindow(kMainWindowClass);
  if (copy.window != nullptr)
    copy.answers = platform::WindowAnswers(copy.window, kAnswerMilliseconds);
  return copy;
}

void BringUpForUser() {
  using namespace platform;
  const RunningCopy copy = FindRunningCopy();
  if (copy.window != nullptr) {
    if (!copy.answers) return;  // hung: nothing it would have to answer is asked of it
    BringToForeground(copy.window);
    // ShowWindow would wait for the window's thread, which may stop answering at any time.
    if (IsMinimised(copy.window)) ShowWindowWithoutWaiting(copy.window, ShowState::Restore);
    return;
  }

  const ProgramLocation location = LocateProgram();
  if (location.Found()) {
    // The shell's answer is not examined; a path that names another program is not offered.
    if (location.NamesProgram()) StartProgram(location.path, "", ShowState::Show);
    return;
  }
  ShowInformationBox(kNotInstalledText, kNotInstalledCaption);
}

}  // namespace application

// RunVexilon: bringing the Vexilon application up for the user.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace application {

// The class of the running application's main window.
constexpr char kMainWindowClass[] = "VexilonMain";

// The box shown when no copy runs and no program is registered.
constexpr char kNotInstalledText[] =
    "Unable to run Vexilon on this computer.  It needs to be installed.";
constexpr char kNotInstalledCaption[] = "Run Vexilon";

// How long the launcher waits for a running copy's main window to answer before it takes
// the copy for hung. A copy that answers at all does so at once; one hung for a while
// longer is known to Windows as hung, and does not cost the wait.
constexpr std::uint32_t kAnswerMilliseconds = 250;

// A running copy of the application, as the launcher finds it.
struct RunningCopy {
  platform::WindowHandle window = nullptr;  // its main window; null when no copy runs
  bool answers = false;  // whether the window's thread answered within kAnswerMilliseconds
};

// Looks for the main window (a top-level window of kMainWindowClass) and, when there is one,
// asks whether its thread answers: what BringUpForUser decides on, and what the doctor asks.
// Waits at most kAnswerMilliseconds.
RunningCopy FindRunningCopy();

// A running copy whose window answers is brought to the foreground and restored when
// minimised, without waiting for its thread; a copy that does not answer is left as it is.
// Nothing else is examined or started then. Otherwise the registered program is started
// shown with no parameters (a failed start is silent), or, without a registration, the
// modal information box tells the user; returns once it is dismissed.
void BringUpForUser();

}  // namespace application

// RunVexilon: bringing the Vexilon application up for the user.
#pragma once

namespace application {

// The class of the running application's main window.
constexpr char kMainWindowClass[] = "VexilonMain";

// The box shown when no copy runs and no program is registered.
constexpr char kNotInstalledText[] =
    "Unable to run Vexilon on this computer.  It needs to be installed.";
constexpr char kNotInstalledCaption[] = "Run Vexilon";

// A running copy (a top-level window of kMainWindowClass) is brought to the foreground and
// restored when minimised; nothing else is examined or started. Otherwise the registered
// program is started shown with no parameters (a failed start is silent), or, without a
// registration, the modal information box tells the user; returns once it is dismissed.
void BringUpForUser();

}  // namespace application

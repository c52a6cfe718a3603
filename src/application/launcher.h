// RunVexilon: what it looks for and what it tells the user.
#pragma once

namespace application {

// The class of the running application's main window.
constexpr char kMainWindowClass[] = "VexilonMain";

// The box shown when no copy runs and no program is registered.
constexpr char kNotInstalledText[] =
    "Unable to run Vexilon on this computer.  It needs to be installed.";
constexpr char kNotInstalledCaption[] = "Run Vexilon";

}  // namespace application

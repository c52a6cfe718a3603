// Starting the Vexilon application's program.
#pragma once

#include "platform/platform.h"

namespace application {

// Starts the program at programPath through the shell's "open" verb, with no owner
// window, the parameter text, an empty working directory and the show state: shown with
// no parameters for the user, hidden with a transmission file's quoted name to translate.
// Returns true when the shell reports a start; a path that is not a full path
// (IsFullyQualifiedPath) is never offered to the shell, and gives false.
bool StartProgram(const char* programPath, const char* parameters, platform::ShowState show);

}  // namespace application

// Where the system keeps things: the user's state folder, the temporary
// folder, the running program's file.
#pragma once

#include <string>

namespace platform {

// Where a user's programs keep state such as logs: $XDG_STATE_HOME, else
// ~/.local/state (on Windows the local application data); with a trailing
// delimiter, not created here; "" when none is known.
std::string UserStateFolder();

// $TMPDIR, else /tmp; with a trailing delimiter.
std::string TempFolder();
// Full path of the running program file.
std::string ProgramPath();

}  // namespace platform

// The running children of TChildProcess, where a console event finds them:
// kept by the signal clean-up (signal_cleanup_win32.cpp), whose handler
// kills them. Internal to src/platform/.
#pragma once

#include "platform/wide_win32.h"

namespace platform {

// The exit code of a child this program killed.
constexpr UINT kKilledExitCode = 1;

// Gives the child a place where the handler finds it; false once a console
// event is being handled. `slot` is -1 when every place is taken: the child
// then runs without that guard.
bool RegisterChild(HANDLE process, int& slot);
// Takes the child out of the table, before its handle is closed.
void ForgetChild(int slot);

}  // namespace platform

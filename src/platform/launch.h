// Starting a program for the user, as the log's editor is started: on the
// terminal and waited for, or on its own. Unlike the encoder's runner
// (process.h) these find their program on the search path.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts argv[0] (searched on the search path when it names no folder) on
// its own and does not wait for it: POSIX in a session of its own with
// standard input and output on /dev/null. False when it could not be
// started.
bool StartDetached(const std::vector<std::string>& argv);

// Runs argv[0] (searched on the search path when it names no folder) on
// this process's terminal or console and waits for it; on POSIX Ctrl+C and
// Ctrl+\ reach only the child meanwhile. Its exit status (POSIX: 128 +
// signal when a signal ended it), -1 when it could not be started.
int RunAndWait(const std::vector<std::string>& argv);

// The first executable file `name` on the search path (Windows: with ".exe"
// added when it has no extension); "" when there is none.
std::string FindInPath(const std::string& name);

}  // namespace platform

// Starting other programs: always with an argument vector, never through a
// command text with a path spliced in.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts argv[0] (searched on PATH when it has no '/') in a session of its own
// with standard input and output on /dev/null, and does not wait for it.
// False when it could not be started.
bool StarteLosgeloest(const std::vector<std::string>& argv);

// Runs argv[0] (searched on PATH when it has no '/') on this process's
// terminal and waits for it; Ctrl+C and Ctrl+\ reach only the child meanwhile.
// Its exit status, 128 + signal when a signal ended it, -1 when it could not
// be started.
int StarteUndWarte(const std::vector<std::string>& argv);

// The first executable file `name` in the folders of PATH; "" when none.
std::string SucheImPfad(const std::string& name);

}  // namespace platform

// Settings the environment gives a program beside its command line.
#pragma once

#include <chrono>

namespace platform {

// The time span the environment variable `name` gives in whole
// milliseconds, from 0 to an hour (tests shorten a program's waits with
// it); `otherwise` when it is not set or holds no such number.
std::chrono::milliseconds MillisecondsFromEnvironment(const char* name,
                                                      std::chrono::milliseconds otherwise);

}  // namespace platform

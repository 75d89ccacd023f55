// Opening a temporary file that an earlier run left, on POSIX systems: for
// the platform's own files, which share it (files_posix.cpp has it).
#pragma once

#include <string>

namespace platform {

// Opens `path` with the `access` flags (O_RDONLY, O_RDWR) when it is, not
// through a link at its last step, a plain file of the calling user's, as
// seen on the descriptor opened: the descriptor, or -1 with errno set
// (EPERM for anything that is not such a file).
int OpenOwnPlainFile(const std::string& path, int access);

}  // namespace platform

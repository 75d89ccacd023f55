// Stand-ins for the encoder whose behaviour a test writes as a shell
// script: on Linux the script itself; under wine the stand-in ffmpeg.exe
// of the build, which runs the script beside it through the system's shell
// with every path translated into the Linux one wine maps it to.
#pragma once

#include <string>

namespace testhelpers {

// Puts an encoder at `path` (the program's encoder file name: "ffmpeg" or
// "ffmpeg.exe") that runs `body` (a shell script with "#!/bin/sh" added)
// with the encoder's arguments.
void WriteEncoder(const std::string& path, const std::string& body);

// `path` as the stand-in's script sees it (under wine the Linux path).
std::string ScriptPath(const std::string& path);

}  // namespace testhelpers

// Standard output caught for a test, byte for byte as the program writes it
// (on Windows through the standard output handle, which the console module
// writes to). The bytes are those of redirected output.
#pragma once

#include <string>

namespace testhelpers {

void CaptureStdout();
// What was written since CaptureStdout; standard output is the old one again.
std::string CapturedStdout();

// `utf8` as redirected output holds it: in the ANSI code page on Windows,
// unchanged elsewhere.
std::string AsRedirected(const std::string& utf8);

}  // namespace testhelpers

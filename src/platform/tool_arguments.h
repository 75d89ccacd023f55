// The command line of a tool (sondrel-info), which follows the rules of
// the system's C runtime rather than the harmoniser's own (conventions.h).
#pragma once

#include <string>
#include <vector>

namespace platform {

// The arguments behind the tool's own name, cut as the C runtime of the
// system cuts them, in UTF-8. Windows cuts them from the process's UTF-16
// command line, so every character arrives as it was typed, also those the
// ANSI code page lacks.
std::vector<std::string> ToolArguments(int argc, char** argv);
#ifdef _WIN32
// A whole command line, the program's name first, cut as the C runtime does.
std::vector<std::string> SplitToolCommandLine(const std::string& line);
#endif

}  // namespace platform

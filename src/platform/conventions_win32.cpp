#include <cstdlib>

#include "platform/conventions.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

UINT gModeBefore = 0;

void RestoreErrorMode() { ::SetErrorMode(gModeBefore); }

// Skips the program's own name the way Windows does: up to the closing
// quote when it starts with one, else up to the first blank.
size_t BehindProgramName(const std::string& line) {
  size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    size_t close = line.find('"', 1);
    i = close == std::string::npos ? line.size() : close + 1;
  }
  while (i < line.size() && static_cast<unsigned char>(line[i]) > ' ') ++i;
  return i;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = line.size();
  auto separator = [](char c) { return c >= 1 && c <= ' '; };
  for (;;) {
    while (i < n && separator(line[i])) ++i;
    if (i >= n) break;
    // Pairs of quotes at the very start give no argument of their own.
    while (i + 1 < n && line[i] == '"' && line[i + 1] == '"') i += 2;
    if (i >= n || separator(line[i])) continue;
    std::string arg;
    bool quoted = false;
    for (; i < n && (quoted || !separator(line[i])); ++i) {
      if (line[i] == '"')
        quoted = !quoted;
      else
        arg += line[i];
    }
    args.push_back(arg);
  }
  return args;
}

std::vector<std::string> ProgramArguments(int, char**) {
  const std::string line = Narrow(::GetCommandLineW());
  return SplitCommandLine(line.substr(BehindProgramName(line)));
}

TQuietCriticalErrors::TQuietCriticalErrors() {
  static bool registered = false;
  gModeBefore = ::SetErrorMode(SEM_FAILCRITICALERRORS);
  if (!registered) {
    std::atexit(RestoreErrorMode);
    registered = true;
  }
}

TQuietCriticalErrors::~TQuietCriticalErrors() { RestoreErrorMode(); }

}  // namespace platform

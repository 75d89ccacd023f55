// Running outside programs from the tests: the encoders that make audio, the
// peer taggers, and this test program itself as an unprivileged user.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"

namespace testhelpers {

// The Windows build, whose tests run under wine: a test that needs what only
// the Linux side has (the encoders and taggers run through a shell, an
// unprivileged user, the tag library's report on standard error) skips
// there and says why.
constexpr bool kUnderWindows = platform::kPathDelimiter == '\\';

struct TToolRun {
  int status = -1;  // 0 when the program ran and exited with 0
  std::string out;  // standard output (with standard error when asked)
};

enum class TErrors { Discard, WithOutput };

// Runs argv[0] (looked up on the search path) with its arguments, each passed
// as one word; standard input is empty.
TToolRun RunTool(const std::vector<std::string>& argv, TErrors errors = TErrors::Discard);

// Runs a Python script with /usr/bin/python3 (which has mutagen); the
// arguments are available as sys.argv[1:].
TToolRun RunPython(const std::string& script, const std::vector<std::string>& args = {});

bool ToolAvailable(const std::string& tool);

using TEnvironment = std::vector<std::pair<std::string, std::string>>;

// Root reads and writes through every permission bit, so tests of what an
// ordinary user may not do run their subject as `nobody`: the running test
// program with `testFilter` (disabled tests included), `environment` added.
// The program must be reachable by nobody.
TToolRun RunSelfAsNobody(const std::string& program, const std::string& testFilter,
                         const TEnvironment& environment);

}  // namespace testhelpers

// Skips the running test when a tool is not installed.
#define SKIP_WITHOUT_TOOL(tool)                                                         \
  do {                                                                                  \
    if (!testhelpers::ToolAvailable(tool)) GTEST_SKIP() << tool << " is not installed"; \
  } while (0)

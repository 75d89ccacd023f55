/*
 * Finds the user's folders from environment variables and the program's own file through Linux's
 * /proc, without checking that a folder exists.
 */
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "platform/paths.h"
#include "platform/places.h"

namespace platform {

std::string UserStateFolder() {
  // Only an absolute value counts, as the XDG base directories say.
  const char* state = ::getenv("XDG_STATE_HOME");
  // An unset, empty or relative value falls through to HOME, and without an absolute HOME the
  // result is empty.
  if (state != nullptr && state[0] == '/') return IncludeTrailingDelimiter(state);
  const char* home = ::getenv("HOME");
  if (home != nullptr && home[0] == '/') return IncludeTrailingDelimiter(home) + ".local/state/";
  return {};
}

std::string TempFolder() {
  const char* env = ::getenv("TMPDIR");
  std::string dir = (env && *env) ? env : "/tmp";
  return IncludeTrailingDelimiter(dir);
}

std::string ProgramPath() {
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  // readlink writes no terminator, so the length it returned sets the end.
  return std::string(buf.data(), static_cast<size_t>(n));
}

}  // namespace platform

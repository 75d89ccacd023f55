/*
 * Starts programs through Spawn with a plan that asks for the search path, then either returns at
 * once or waits and turns the wait status into an exit number. While RunAndWait is under way, two
 * guard objects make this process ignore the terminal's interrupt and quit signals, and their
 * destructors put the former handling back on every return. FindInPath is a separate lookup that
 * starts nothing.
 */
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "platform/launch.h"
#include "platform/spawn_posix.h"

namespace platform {
namespace {

constexpr int kNotStarted = -1;

// Ignores one signal in this process while it lives.
class TIgnoredSignal {
 public:
  explicit TIgnoredSignal(int sig) : FSig(sig) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(FSig, &ignore, &FOld);
  }
  ~TIgnoredSignal() { ::sigaction(FSig, &FOld, nullptr); }
  TIgnoredSignal(const TIgnoredSignal&) = delete;
  TIgnoredSignal& operator=(const TIgnoredSignal&) = delete;

 private:
  int FSig;
  struct sigaction FOld {};
};

}  // namespace

bool StartDetached(const std::vector<std::string>& argv) {
  TSpawnPlan plan;
  plan.searchPath = true;
  plan.detached = true;
  plan.input = TChildStream::Null;
  plan.output = TChildStream::Null;
  TSpawned child;
  return Spawn(argv, plan, child) == 0;
}

int RunAndWait(const std::vector<std::string>& argv) {
  // Both guards come before Spawn, so a Ctrl+C between the start and the wait cannot end this
  // process. The handling of a signal belongs to the whole process, not to the calling thread.
  TIgnoredSignal keepInterrupt(SIGINT);
  TIgnoredSignal keepQuit(SIGQUIT);
  TSpawnPlan plan;
  plan.searchPath = true;
  TSpawned child;
  if (Spawn(argv, plan, child) != 0) return kNotStarted;
  int status = 0;
  if (WaitFor(child.pid, status) != child.pid) return kNotStarted;
  return ExitStatusOf(status);
}

std::string FindInPath(const std::string& name) {
  const char* path = ::getenv("PATH");
  if (name.empty() || path == nullptr) return {};
  std::stringstream in(path);
  std::string folder;
  while (std::getline(in, folder, ':')) {
    // An empty entry, as between the colons of "/bin::/usr/bin", is skipped and not taken as the
    // current folder.
    if (folder.empty()) continue;
    std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
    struct stat st;
    // A folder can pass the X_OK test too, so the regular-file check is needed; stat follows
    // links, so a link to a program counts.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

}  // namespace platform

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <atomic>
#include <cstring>
#include <string>

#include "platform/child_table_posix.h"
#include "platform/signal_cleanup.h"
#include "platform/window_title.h"

namespace platform {
namespace {

// Read by the signal handler, hence lock-free atomics and fixed arrays.

constexpr int kChildSlots = 256;
std::atomic<int> gChildPids[kChildSlots];

// A start counts in gStarting from before its fork until its child is in
// gChildPids; the handler sets gTerminating and then waits for the count to
// reach 0. Sequentially consistent, so either the handler sees the start
// (and waits for its child) or the start sees the handler (and forks
// nothing): no child escapes the clean-up.
std::atomic<int> gStarting{0};
std::atomic<bool> gTerminating{false};

// How long the handler waits for starts to register and for killed
// children to die; the process ends by the signal either way.
constexpr int kCleanupPatienceMs = 10000;

// `claimed` is taken first; `used` is set only once the path is copied, so
// a handler never reads a half-written path.
struct TFileSlot {
  std::atomic<bool> claimed{false};
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
TFileSlot gFileSlots[kSignalCleanupSlots];

// The folders to remove when empty: a list that only grows while they are
// named, published whole node by node, which the handler walks from the
// newest. Nodes are freed only when no handler can be walking them.
struct TFolderNode {
  TFolderNode* next;
  std::string path;
};
std::atomic<TFolderNode*> gFolders{nullptr};

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kCleanedCount = sizeof(kCleanedSignals) / sizeof(int);
struct sigaction gFormerActions[kCleanedCount];
bool gInstalled[kCleanedCount];

// The handler's clock and pause: both async-signal-safe.
int64_t NowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}
void PauseMs(int ms) { ::poll(nullptr, 0, ms); }

// Reaps the group of `pid` (helpers whose parent died are ours, see
// TSignalCleanup) until none is left or the deadline passes.
void ReapGroup(int pid, int64_t deadline) {
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(-pid, &status, WNOHANG);
    if (r < 0 && errno != EINTR) return;  // ECHILD: all gone
    if (r > 0) continue;
    if (NowMs() >= deadline) return;
    PauseMs(1);
  }
}

// Runs in the signal handler: only async-signal-safe calls. A file is
// removed only once nothing that could still create it is alive.
void CleanUpForSignal() {
  gTerminating.store(true);
  const int64_t deadline = NowMs() + kCleanupPatienceMs;
  while (gStarting.load() > 0 && NowMs() < deadline) PauseMs(1);
  for (auto& pid : gChildPids) {
    const int p = pid.load();
    if (p > 0) KillGroup(p, SIGKILL);
  }
  for (auto& pid : gChildPids) {
    const int p = pid.load();
    if (p > 0) ReapGroup(p, deadline);
  }
  for (auto& slot : gFileSlots) {
    if (slot.used.load()) ::unlink(slot.path);
  }
  for (const TFolderNode* node = gFolders.load(); node != nullptr; node = node->next)
    ::rmdir(node->path.c_str());
}

void OnCleanedSignal(int sig) {
  CleanUpForSignal();
  RestoreRunProgressOnSignal();
  for (size_t i = 0; i < kCleanedCount; ++i) {
    if (kCleanedSignals[i] != sig) continue;
    const struct sigaction& former = gFormerActions[i];
    if (!(former.sa_flags & SA_SIGINFO) && former.sa_handler != SIG_DFL &&
        former.sa_handler != SIG_IGN) {
      former.sa_handler(sig);  // the terminal's: restores it and ends by the signal
    }
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Job control reaches the encoders, which are not in this process's group:
// a stop (Ctrl+Z) stops them with it, a continue (fg) lets them go on.
struct sigaction gFormerStop;
struct sigaction gFormerContinue;

void SignalEveryChildGroup(int sig) {
  for (auto& pid : gChildPids) {
    const int p = pid.load();
    if (p > 0) ::kill(-p, sig);
  }
}

void OnStopRequest(int sig) {
  const int savedErrno = errno;
  SignalEveryChildGroup(SIGSTOP);
  if (!(gFormerStop.sa_flags & SA_SIGINFO) && gFormerStop.sa_handler != SIG_DFL &&
      gFormerStop.sa_handler != SIG_IGN) {
    gFormerStop.sa_handler(sig);  // the terminal's: restores it and stops this process
  } else {
    SuspendRunProgressOnStop();
    ::kill(::getpid(), SIGSTOP);
    ResumeRunProgressAfterStop();
  }
  errno = savedErrno;
}

void OnContinue(int) {
  const int savedErrno = errno;
  SignalEveryChildGroup(SIGCONT);
  errno = savedErrno;
}

void InstallJobControl() {
  struct sigaction sa {};
  ::sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, nullptr, &gFormerStop);
  // An ignored stop (a shell without job control) stays ignored.
  if (gFormerStop.sa_handler != SIG_IGN) {
    sa.sa_handler = OnStopRequest;
    ::sigaction(SIGTSTP, &sa, nullptr);
  }
  sa.sa_handler = OnContinue;
  ::sigaction(SIGCONT, &sa, &gFormerContinue);
}

void RemoveJobControl() {
  ::sigaction(SIGTSTP, &gFormerStop, nullptr);
  ::sigaction(SIGCONT, &gFormerContinue, nullptr);
}

}  // namespace

int TakeChildSlot(int pid) {
  for (int i = 0; i < kChildSlots; ++i) {
    int free = 0;
    if (gChildPids[i].compare_exchange_strong(free, pid)) return i;
  }
  return -1;
}

// A child started in a group of its own goes with everything it started.
void KillGroup(int pid, int sig) {
  ::kill(-pid, sig);
  ::kill(pid, sig);
}

void FreeChildSlot(int slot) {
  if (slot >= 0) gChildPids[slot].store(0);
}

TRegisteringStart::TRegisteringStart() {
  sigset_t held;
  ::sigemptyset(&held);
  for (int sig : kCleanedSignals) ::sigaddset(&held, sig);
  ::pthread_sigmask(SIG_BLOCK, &held, &FOld);
  gStarting.fetch_add(1);
}

TRegisteringStart::~TRegisteringStart() {
  gStarting.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
}

bool TRegisteringStart::Allowed() const { return !gTerminating.load(); }

TSignalCleanup::TSignalCleanup() {
#ifdef __linux__
  // Helpers of a child that the handler kills become this process's
  // children, so that it can wait for their end too.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
  struct sigaction sa {};
  ::sigemptyset(&sa.sa_mask);
  for (int sig : kCleanedSignals) ::sigaddset(&sa.sa_mask, sig);
  sa.sa_handler = OnCleanedSignal;
  for (size_t i = 0; i < kCleanedCount; ++i) {
    struct sigaction former {};
    ::sigaction(kCleanedSignals[i], nullptr, &former);
    // An ignored signal (nohup) stays ignored: it ends nothing.
    gInstalled[i] = former.sa_handler != SIG_IGN;
    if (gInstalled[i]) ::sigaction(kCleanedSignals[i], &sa, &gFormerActions[i]);
  }
  InstallJobControl();
}

TSignalCleanup::~TSignalCleanup() {
  RemoveJobControl();
  for (size_t i = 0; i < kCleanedCount; ++i)
    if (gInstalled[i]) ::sigaction(kCleanedSignals[i], &gFormerActions[i], nullptr);
#ifdef __linux__
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
#endif
}

void RemoveFolderOnSignalWhenEmpty(const std::string& folder) {
  auto* node = new TFolderNode{gFolders.load(), folder};
  while (!gFolders.compare_exchange_weak(node->next, node)) {
  }
}

// A handler sets gTerminating before it takes the list, so one that could
// still walk these nodes is seen here; the process ends with it anyway.
void ForgetFoldersToRemoveOnSignal() {
  TFolderNode* node = gFolders.exchange(nullptr);
  if (gTerminating.load()) return;
  while (node != nullptr) {
    TFolderNode* next = node->next;
    delete node;
    node = next;
  }
}

TRemoveOnSignal::TRemoveOnSignal(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  for (int i = 0; i < kSignalCleanupSlots; ++i) {
    bool free = false;
    if (!gFileSlots[i].claimed.compare_exchange_strong(free, true)) continue;
    std::memcpy(gFileSlots[i].path, path.c_str(), path.size() + 1);
    gFileSlots[i].used.store(true);
    FSlot = i;
    return;
  }
}

TRemoveOnSignal::~TRemoveOnSignal() {
  if (FSlot < 0) return;
  gFileSlots[FSlot].used.store(false);
  gFileSlots[FSlot].claimed.store(false);
}

}  // namespace platform

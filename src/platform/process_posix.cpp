#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/process.h"
#include "platform/window_title.h"

namespace platform {
namespace {

// Used when the kernel offers no process descriptor to wait on.
constexpr int kFallbackPollMs = 5;
constexpr size_t kReadChunk = 4096;
constexpr int kSignalBase = 128;
constexpr int kStatusUnknown = 255;
constexpr int kNotStarted = -1;
constexpr int kExecFailed = 127;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A descriptor closed with its owner.
struct TFd {
  TFd() = default;
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() { CloseFd(fd); }
  int fd = -1;
};

// Both ends close with it unless taken.
class TPipe {
 public:
  TPipe() = default;
  TPipe(const TPipe&) = delete;
  TPipe& operator=(const TPipe&) = delete;
  ~TPipe() {
    CloseFd(FRead);
    CloseFd(FWrite);
  }
  bool Open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    FRead = fds[0];
    FWrite = fds[1];
    return true;
  }
  int ReadEnd() const { return FRead; }
  int WriteEnd() const { return FWrite; }
  int TakeReadEnd() { return Take(FRead); }
  int TakeWriteEnd() { return Take(FWrite); }
  void CloseWriteEnd() { CloseFd(FWrite); }

 private:
  static int Take(int& fd) {
    const int taken = fd;
    fd = -1;
    return taken;
  }
  int FRead = -1;
  int FWrite = -1;
};

// What a child's standard stream is. Nothing here reads a child's standard
// output, so it has no pipe.
enum class TChildStream { Inherit, Null, Pipe };

struct TSpawnPlan {
  bool searchPath = false;  // argv[0] without '/' is looked up on PATH
  bool diesWithParent = false;  // killed when this process dies, however
  // A session of its own, and nobody's child here: a middle process starts
  // the program and ends at once, so no zombie is left behind.
  bool detached = false;
  // A process group of its own, so that helpers the program starts can be
  // killed with it.
  bool ownGroup = false;
  TChildStream input = TChildStream::Inherit;
  TChildStream output = TChildStream::Inherit;
  TChildStream error = TChildStream::Inherit;
};

// Descriptors the child puts in place of its standard streams; -1 keeps one.
struct TChildFds {
  int input = -1;
  int output = -1;
  int error = -1;
};

struct TSpawned {
  int pid = -1;       // the middle process for a detached start, reaped by then
  int inputFd = -1;   // write end of the child's input when it is a pipe
  int errorFd = -1;   // read end of the child's error output when it is a pipe
};

std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

int ExitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return kSignalBase + WTERMSIG(status);
  return kStatusUnknown;
}

int WaitFor(int pid, int& status) {
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  return r;
}

// Everything from here to the exec runs in the child of a fork, which may
// have been made from a process with threads: only async-signal-safe calls.

// What this process ignores, catches or blocks is not the new program's
// business.
void ResetSignals() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  ::sigemptyset(&standard.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &standard, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

void Redirect(int from, int to) {
  if (from < 0) return;
  if (from == to) {
    ::fcntl(to, F_SETFD, 0);  // it already is the stream: keep it open across exec
  } else {
    ::dup2(from, to);
  }
}

[[noreturn]] void Report(int reportFd, int err) {
  ssize_t ignored = ::write(reportFd, &err, sizeof err);
  (void)ignored;
  ::_exit(kExecFailed);
}

// The parent may have died between the fork and the prctl: then the
// death signal would never come, and the child must not run on its own.
void DieWithParent(pid_t parent) {
#ifdef __linux__
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(kExecFailed);
#else
  (void)parent;
#endif
}

[[noreturn]] void ExecChild(const TSpawnPlan& plan, char* const* args, const TChildFds& fds,
                            int reportFd, pid_t parent) {
  if (plan.ownGroup) ::setpgid(0, 0);
  if (plan.diesWithParent) DieWithParent(parent);
  if (plan.detached) {
    ::setsid();
    const pid_t program = ::fork();
    if (program < 0) Report(reportFd, errno);
    if (program > 0) ::_exit(0);
  }
  ResetSignals();
  Redirect(fds.input, STDIN_FILENO);
  Redirect(fds.output, STDOUT_FILENO);
  Redirect(fds.error, STDERR_FILENO);
  if (plan.searchPath) {
    ::execvp(args[0], args);
  } else {
    ::execv(args[0], args);
  }
  Report(reportFd, errno);
}

// The child's report on its exec: 0 when the pipe closed empty (the exec
// closed it), otherwise the error number it sent.
int ExecResult(int reportFd) {
  int err = 0;
  ssize_t n;
  do {
    n = ::read(reportFd, &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  if (n == 0) return 0;
  return n == static_cast<ssize_t>(sizeof err) ? err : EIO;
}

int StreamFd(TChildStream kind, int pipeEnd, int null) {
  if (kind == TChildStream::Pipe) return pipeEnd;
  if (kind == TChildStream::Null) return null;
  return -1;
}

// The one way a program is started here. 0, or the error number of what
// failed: a pipe, the fork, or the exec in the child.
int Spawn(const std::vector<std::string>& argv, const TSpawnPlan& plan, TSpawned& out) {
  if (argv.empty()) return EINVAL;
  const std::vector<char*> args = ArgvOf(argv);
  TPipe report, input, error;
  if (!report.Open()) return errno;
  if (plan.input == TChildStream::Pipe && !input.Open()) return errno;
  if (plan.error == TChildStream::Pipe && !error.Open()) return errno;
  TFd null;
  const bool needsNull = plan.input == TChildStream::Null ||
                         plan.output == TChildStream::Null || plan.error == TChildStream::Null;
  if (needsNull && (null.fd = ::open("/dev/null", O_RDWR | O_CLOEXEC)) < 0) return errno;
  const TChildFds fds{StreamFd(plan.input, input.ReadEnd(), null.fd),
                      StreamFd(plan.output, -1, null.fd),
                      StreamFd(plan.error, error.WriteEnd(), null.fd)};
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) ExecChild(plan, args.data(), fds, report.WriteEnd(), parent);
  if (pid < 0) return errno;
  // Also here: the group must exist before anyone kills it, whichever of
  // the two processes runs first.
  if (plan.ownGroup) ::setpgid(pid, pid);
  report.CloseWriteEnd();
  const int err = ExecResult(report.ReadEnd());
  int status = 0;
  // A detached start leaves only its middle process to reap; a failed exec
  // leaves a child that has ended.
  if (plan.detached || err != 0) WaitFor(pid, status);
  if (err != 0) return err;
  out.pid = pid;
  out.inputFd = input.TakeWriteEnd();
  out.errorFd = error.TakeReadEnd();
  return 0;
}

int OpenPidFd(int pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  return fd >= 0 ? static_cast<int>(fd) : -1;
#else
  (void)pid;
  return -1;
#endif
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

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

// ------------------------------------------------------------ signal cleanup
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

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kCleanedCount = sizeof(kCleanedSignals) / sizeof(int);
struct sigaction gFormerActions[kCleanedCount];
bool gInstalled[kCleanedCount];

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
    ::kill(::getpid(), SIGSTOP);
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

// From before a fork until the child is registered: the termination
// signals are held back in this thread (the handler must not run here and
// wait for this very start), and the start is counted for the handler
// running in another thread.
class TRegisteringStart {
 public:
  TRegisteringStart() {
    sigset_t held;
    ::sigemptyset(&held);
    for (int sig : kCleanedSignals) ::sigaddset(&held, sig);
    ::pthread_sigmask(SIG_BLOCK, &held, &FOld);
    gStarting.fetch_add(1);
  }
  ~TRegisteringStart() {
    gStarting.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
  }
  TRegisteringStart(const TRegisteringStart&) = delete;
  TRegisteringStart& operator=(const TRegisteringStart&) = delete;
  // False once a terminating signal is being handled: nothing new starts.
  bool Allowed() const { return !gTerminating.load(); }

 private:
  sigset_t FOld;
};

}  // namespace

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

// ------------------------------------------------------------ child process

TChildProcess::~TChildProcess() {
  if (FPid > 0 && !FEnded) {
    // Never leave a child behind unreaped.
    KillGroup(FPid, SIGKILL);
    Forget();
    int status = 0;
    WaitFor(FPid, status);
  }
  CloseAll();
}

// Before the reap makes the number free for another process.
void TChildProcess::Forget() {
  if (FCleanupSlot >= 0) gChildPids[FCleanupSlot].store(0);
  FCleanupSlot = -1;
}

void TChildProcess::CloseAll() {
  CloseFd(FInputFd);
  CloseFd(FErrorFd);
  CloseFd(FPidFd);
}

bool TChildProcess::Start(const std::vector<std::string>& argv) {
  if (FPid > 0) {
    FErrorCode = EINVAL;
    return false;
  }
  TSpawnPlan plan;
  plan.diesWithParent = true;
  plan.ownGroup = true;
  plan.input = TChildStream::Pipe;
  plan.output = TChildStream::Null;
  plan.error = TChildStream::Pipe;
  TSpawned child;
  {
    TRegisteringStart registering;
    if (!registering.Allowed()) {
      FErrorCode = EINTR;
      return false;
    }
    FErrorCode = Spawn(argv, plan, child);
    if (FErrorCode != 0) return false;
    FPid = child.pid;
    FCleanupSlot = TakeChildSlot(FPid);
  }
  FInputFd = child.inputFd;
  FErrorFd = child.errorFd;
  SetNonBlocking(FInputFd);
  SetNonBlocking(FErrorFd);
  FPidFd = OpenPidFd(FPid);
  return true;
}

bool TChildProcess::TryReap() {
  // Looked at without reaping first: once reaped, its number may go to
  // another process, which a terminating signal must not kill.
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(FPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
      info.si_pid == FPid)
    Forget();
  int status = 0;
  const pid_t r = ::waitpid(FPid, &status, WNOHANG);
  if (r == FPid) {
    FExitCode = ExitStatusOf(status);
    Forget();
    FEnded = true;
  } else if (r < 0 && errno == ECHILD) {
    // Reaped elsewhere (SIGCHLD ignored): the status is lost, count it as failed.
    FExitCode = kStatusUnknown;
    Forget();
    FEnded = true;
  }
  return FEnded;
}

void TChildProcess::Wait(int sliceMs, const std::function<void()>& onWork) {
  if (FPid <= 0 || FEnded) return;
  using Clock = std::chrono::steady_clock;
  while (!FEnded) {
    const auto sliceEnd = Clock::now() + std::chrono::milliseconds(sliceMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            sliceEnd - Clock::now()).count();
      if (FPidFd >= 0) {
        pollfd p{FPidFd, POLLIN, 0};
        if (::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0) > 0) TryReap();
      } else {
        if (!TryReap() && left > 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(
              std::min<long long>(left, kFallbackPollMs)));
        }
      }
      if (FEnded || Clock::now() >= sliceEnd) break;
    }
    if (onWork) onWork();
  }
}

void TChildProcess::ReadAvailable(std::string& out) {
  if (FErrorFd < 0) return;
  char buf[kReadChunk];
  for (;;) {
    const ssize_t n = ::read(FErrorFd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) CloseFd(FErrorFd);  // every writer is gone
    return;
  }
}

bool TChildProcess::WriteInput(const std::string& bytes) {
  if (FInputFd < 0 || FEnded) return false;
  // A child that has closed its input would raise SIGPIPE here; keep it
  // blocked for this thread and swallow a pending one.
  sigset_t pipeSet;
  sigset_t old;
  ::sigemptyset(&pipeSet);
  ::sigaddset(&pipeSet, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  ssize_t n;
  do {
    n = ::write(FInputFd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0 && errno == EPIPE) {
    const timespec zero{0, 0};
    while (::sigtimedwait(&pipeSet, nullptr, &zero) == SIGPIPE) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return n == static_cast<ssize_t>(bytes.size());
}

bool TChildProcess::Terminate(bool force) {
  if (FPid <= 0 || FEnded) return false;
  const int sig = force ? SIGKILL : SIGTERM;
  // Helpers the child started go with it.
  ::kill(-FPid, sig);
  return ::kill(FPid, sig) == 0;
}

// ------------------------------------------------------------ launching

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
    if (folder.empty()) continue;
    std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

}  // namespace platform

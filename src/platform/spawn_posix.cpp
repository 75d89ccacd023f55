#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "platform/spawn_posix.h"

namespace platform {
namespace {

constexpr int kSignalBase = 128;
constexpr int kExecFailed = 127;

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

// Descriptors the child puts in place of its standard streams; -1 keeps one.
struct TChildFds {
  int input = -1;
  int output = -1;
  int error = -1;
};

std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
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

}  // namespace

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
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

int Spawn(const std::vector<std::string>& argv, const TSpawnPlan& plan, TSpawned& out) {
  if (argv.empty()) return EINVAL;
  const std::vector<char*> args = ArgvOf(argv);
  TPipe report, input, error;
  if (!report.Open()) return errno;
  if (plan.input == TChildStream::Pipe && !input.Open()) return errno;
  if (plan.error == TChildStream::Pipe && !error.Open()) return errno;
  TFd null;
  const bool needsNull = plan.input == TChildStream::Null || plan.output == TChildStream::Null ||
                         plan.error == TChildStream::Null;
  if (needsNull && (null.fd = ::open("/dev/null", O_RDWR | O_CLOEXEC)) < 0) return errno;
  const int output = plan.output == TChildStream::ErrorPipe && plan.error == TChildStream::Pipe
                         ? error.WriteEnd()
                         : StreamFd(plan.output, -1, null.fd);
  const TChildFds fds{StreamFd(plan.input, input.ReadEnd(), null.fd), output,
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

}  // namespace platform

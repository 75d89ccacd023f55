#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/child_table_posix.h"
#include "platform/process.h"
#include "platform/spawn_posix.h"

namespace platform {
namespace {

// Used when the kernel offers no process descriptor to wait on.
constexpr int kFallbackPollMs = 5;
constexpr size_t kReadChunk = 4096;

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

}  // namespace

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
  FreeChildSlot(FCleanupSlot);
  FCleanupSlot = -1;
}

void TChildProcess::CloseAll() {
  CloseFd(FInputFd);
  CloseFd(FErrorFd);
  CloseFd(FPidFd);
}

bool TChildProcess::Start(const std::vector<std::string>& argv, TChildOutput output) {
  if (FPid > 0) {
    FErrorCode = EINVAL;
    return false;
  }
  TSpawnPlan plan;
  plan.diesWithParent = true;
  plan.ownGroup = true;
  plan.input = TChildStream::Pipe;
  plan.output = output == TChildOutput::WithErrors ? TChildStream::ErrorPipe : TChildStream::Null;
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
      info.si_pid == FPid) {
    // What it started and left running goes with it (a wrapper script's
    // encoder that ignores the request to end, or waits on its input),
    // while the unreaped child still holds the group's number.
    ::kill(-FPid, SIGKILL);
    Forget();
  }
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
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(sliceEnd - Clock::now()).count();
      if (FPidFd >= 0) {
        pollfd p{FPidFd, POLLIN, 0};
        if (::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0) > 0) TryReap();
      } else {
        if (!TryReap() && left > 0) {
          std::this_thread::sleep_for(
              std::chrono::milliseconds(std::min<long long>(left, kFallbackPollMs)));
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

}  // namespace platform

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/process.h"

namespace platform {
namespace {

// Used when the kernel offers no process descriptor to wait on.
constexpr int kFallbackPollMs = 5;
constexpr size_t kReadChunk = 4096;
constexpr int kStatusUnknown = 255;

int OpenPidFd(int pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  return fd >= 0 ? static_cast<int>(fd) : -1;
#else
  (void)pid;
  return -1;
#endif
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
};

}  // namespace

TChildProcess::~TChildProcess() {
  if (pid_ > 0 && !ended_) {
    // Never leave a child behind unreaped.
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  CloseAll();
}

void TChildProcess::CloseAll() {
  CloseFd(inputFd_);
  CloseFd(errorFd_);
  CloseFd(pidFd_);
}

bool TChildProcess::Start(const std::vector<std::string>& argv) {
  if (argv.empty() || pid_ > 0) {
    errorCode_ = EINVAL;
    return false;
  }
  int in[2];
  int err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) {
    errorCode_ = errno;
    return false;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    errorCode_ = errno;
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  SpawnSetup setup;
  ::posix_spawn_file_actions_adddup2(&setup.actions, in[0], STDIN_FILENO);
  ::posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&setup.actions, err[1], STDERR_FILENO);
  // The child starts with default signal handling and nothing blocked,
  // whatever this process has set for itself.
  sigset_t all;
  sigset_t none;
  ::sigfillset(&all);
  ::sigemptyset(&none);
  ::posix_spawnattr_setsigdefault(&setup.attr, &all);
  ::posix_spawnattr_setsigmask(&setup.attr, &none);
  ::posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0].c_str(), &setup.actions, &setup.attr,
                               args.data(), environ);
  ::close(in[0]);
  ::close(err[1]);
  if (rc != 0) {
    errorCode_ = rc;
    ::close(in[1]);
    ::close(err[0]);
    return false;
  }
  pid_ = pid;
  inputFd_ = in[1];
  errorFd_ = err[0];
  ::fcntl(inputFd_, F_SETFL, ::fcntl(inputFd_, F_GETFL) | O_NONBLOCK);
  ::fcntl(errorFd_, F_SETFL, ::fcntl(errorFd_, F_GETFL) | O_NONBLOCK);
  pidFd_ = OpenPidFd(pid_);
  return true;
}

void TChildProcess::Reap(int status) {
  if (WIFEXITED(status)) {
    exitCode_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exitCode_ = 128 + WTERMSIG(status);
  }
  ended_ = true;
}

bool TChildProcess::TryReap() {
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    Reap(status);
  } else if (r < 0 && errno == ECHILD) {
    // Reaped elsewhere (SIGCHLD ignored): the status is lost, count it as failed.
    exitCode_ = kStatusUnknown;
    ended_ = true;
  }
  return ended_;
}

void TChildProcess::Wait(int sliceMs, const std::function<void()>& onWork) {
  if (pid_ <= 0 || ended_) return;
  using Clock = std::chrono::steady_clock;
  while (!ended_) {
    const auto sliceEnd = Clock::now() + std::chrono::milliseconds(sliceMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            sliceEnd - Clock::now()).count();
      if (pidFd_ >= 0) {
        pollfd p{pidFd_, POLLIN, 0};
        if (::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0) > 0) TryReap();
      } else {
        if (!TryReap() && left > 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(
              std::min<long long>(left, kFallbackPollMs)));
        }
      }
      if (ended_ || Clock::now() >= sliceEnd) break;
    }
    if (onWork) onWork();
  }
}

void TChildProcess::ReadAvailable(std::string& out) {
  if (errorFd_ < 0) return;
  char buf[kReadChunk];
  for (;;) {
    const ssize_t n = ::read(errorFd_, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) CloseFd(errorFd_);  // every writer is gone
    return;
  }
}

bool TChildProcess::WriteInput(const std::string& bytes) {
  if (inputFd_ < 0 || ended_) return false;
  // A child that has closed its input would raise SIGPIPE here; keep it
  // blocked for this thread and swallow a pending one.
  sigset_t pipeSet;
  sigset_t old;
  ::sigemptyset(&pipeSet);
  ::sigaddset(&pipeSet, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  ssize_t n;
  do {
    n = ::write(inputFd_, bytes.data(), bytes.size());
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
  if (pid_ <= 0 || ended_) return false;
  return ::kill(pid_, force ? SIGKILL : SIGTERM) == 0;
}

}  // namespace platform

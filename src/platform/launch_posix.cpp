#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "platform/launch.h"

namespace platform {
namespace {

std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// In the child, before exec: what this process ignores or blocks is not the
// new program's business.
void ResetSignals() {
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP}) ::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Reports the exec failure's errno through `fd` and ends the child.
[[noreturn]] void ExecOrReport(const std::vector<char*>& args, int fd) {
  ::execvp(args[0], args.data());
  int err = errno;
  ssize_t ignored = ::write(fd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

// Waits for the child's exec: true when it succeeded (the pipe closed empty).
bool ExecSucceeded(int readFd) {
  int err = 0;
  ssize_t n;
  do {
    n = ::read(readFd, &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  ::close(readFd);
  return n == 0;
}

pid_t WaitFor(pid_t pid, int& status) {
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  return r;
}

}  // namespace

bool StarteLosgeloest(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args = ArgvOf(argv);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    // A middle process so that the program is nobody's child here and no
    // zombie is left behind.
    ::close(report[0]);
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    ResetSignals();
    int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      ::dup2(devnull, STDIN_FILENO);
      ::dup2(devnull, STDOUT_FILENO);
      if (devnull > STDOUT_FILENO) ::close(devnull);
    }
    ExecOrReport(args, report[1]);
  }
  ::close(report[1]);
  bool started = ExecSucceeded(report[0]);
  int status = 0;
  WaitFor(child, status);
  return started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int StarteUndWarte(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args = ArgvOf(argv);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  struct sigaction ignore {}, oldInt, oldQuit;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    ResetSignals();
    ExecOrReport(args, report[1]);
  }
  int result = -1;
  if (child > 0) {
    ::close(report[1]);
    bool started = ExecSucceeded(report[0]);
    int status = 0;
    if (WaitFor(child, status) == child && started) {
      if (WIFEXITED(status)) result = WEXITSTATUS(status);
      else if (WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
    }
  } else {
    ::close(report[0]);
    ::close(report[1]);
  }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  return result;
}

std::string SucheImPfad(const std::string& name) {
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

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include "platform/terminal.h"
#include "platform/window_title.h"

namespace platform {
namespace {

static_assert(std::atomic<int>::is_always_lock_free, "read by signal handlers");

// 1 while a TRunProgress has pushed the terminal's title; whoever takes it
// back to 0 writes the end bytes, so they are written once. 2 while one is
// being set up; 3 while the process is stopped, the title given back.
constexpr int kFree = 0;
constexpr int kShown = 1;
constexpr int kSettingUp = 2;
constexpr int kStopped = 3;
std::atomic<int> gShowing{kFree};
// Set when the process went on after a stop: the next Show writes the
// title and the progress whole, as the terminal no longer shows them.
std::atomic<int> gShowWhole{0};

void WriteRaw(const char* bytes) {
  size_t left = ::strlen(bytes);
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes, left);
    if (n <= 0) return;  // nothing more can be done here
    bytes += n;
    left -= static_cast<size_t>(n);
  }
}

void WriteEndBytes() {
  WriteRaw(kProgressRemoved);
  WriteRaw(kTitlePopped);
}

void RestoreAtExit() {
  if (gShowing.exchange(kFree) == kShown) WriteEndBytes();
}

// Signals that would end the process unhandled get a handler of this module
// while progress is shown; one that is handled already (the terminal's, the
// child clean-up's) writes the end bytes in its own handler.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kEndingCount = sizeof(kEndingSignals) / sizeof(int);
bool gOwnHandler[kEndingCount];

void OnEndingSignal(int sig) {
  RestoreRunProgressOnSignal();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// A stop (Ctrl+Z) that nobody else handles: the title goes back meanwhile.
bool gOwnStopHandler = false;

void OnStop(int) {
  const int savedErrno = errno;
  SuspendRunProgressOnStop();
  ::kill(::getpid(), SIGSTOP);
  ResumeRunProgressAfterStop();
  errno = savedErrno;
}

// Installs `handler` for `sig` where the signal's action is the default;
// true when it did.
bool InstallWhereDefault(int sig, void (*handler)(int), int flags) {
  struct sigaction current {};
  ::sigaction(sig, nullptr, &current);
  if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) return false;
  struct sigaction sa {};
  ::sigemptyset(&sa.sa_mask);
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  ::sigaction(sig, &sa, nullptr);
  return true;
}

// Back to the default only where the handler is still this module's: one
// installed later stays.
void RemoveIfOwn(int sig, void (*handler)(int)) {
  struct sigaction current {};
  ::sigaction(sig, nullptr, &current);
  if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == handler) ::signal(sig, SIG_DFL);
}

void InstallOwnHandlers() {
  for (size_t i = 0; i < kEndingCount; ++i)
    gOwnHandler[i] = InstallWhereDefault(kEndingSignals[i], OnEndingSignal, 0);
  gOwnStopHandler = InstallWhereDefault(SIGTSTP, OnStop, SA_RESTART);
}

void RemoveOwnHandlers() {
  for (size_t i = 0; i < kEndingCount; ++i) {
    if (gOwnHandler[i]) RemoveIfOwn(kEndingSignals[i], OnEndingSignal);
    gOwnHandler[i] = false;
  }
  if (gOwnStopHandler) RemoveIfOwn(SIGTSTP, OnStop);
  gOwnStopHandler = false;
}

bool TerminalTakesSequences() {
  const char* term = ::getenv("TERM");
  return StdoutIsTerminal() && !(term != nullptr && ::strcmp(term, "dumb") == 0);
}

}  // namespace

struct TRunProgress::TState {
  bool active = false;
  std::string title;  // what the terminal shows now
  int percent = -1;
};

TRunProgress::TRunProgress() : FState(new TState) {
  if (!TerminalTakesSequences()) return;
  int free = kFree;
  if (!gShowing.compare_exchange_strong(free, kSettingUp)) return;  // another one shows progress
  static bool registered = false;
  if (!registered) {
    ::atexit(RestoreAtExit);
    registered = true;
  }
  InstallOwnHandlers();
  if (WriteStdout(kTitlePushed) != 0) {
    gShowing.store(kFree);
    RemoveOwnHandlers();
    return;
  }
  // Only now is there a title to take back.
  gShowing.store(kShown);
  FState->active = true;
}

TRunProgress::~TRunProgress() {
  if (!FState->active) return;
  if (gShowing.exchange(kFree) == kShown) WriteEndBytes();
  RemoveOwnHandlers();
}

void TRunProgress::Show(const std::string& title, int percent) {
  if (!FState->active || gShowing.load() != kShown) return;
  if (gShowWhole.exchange(0) == 1) {
    FState->title.clear();
    FState->percent = -1;
  }
  std::string bytes;
  const std::string plain = PlainTitle(title);
  if (plain != FState->title) bytes += TitleSequence(plain);
  const int clamped = ClampPercent(percent);
  if (clamped != FState->percent) bytes += ProgressSequence(clamped);
  if (bytes.empty() || WriteStdout(bytes) != 0) return;
  FState->title = plain;
  FState->percent = clamped;
}

void RestoreRunProgressOnSignal() {
  if (gShowing.exchange(kFree) != kShown) return;
  WriteRaw(kSequenceEnd);
  WriteEndBytes();
}

void SuspendRunProgressOnStop() {
  int shown = kShown;
  if (!gShowing.compare_exchange_strong(shown, kStopped)) return;
  WriteRaw(kSequenceEnd);
  WriteEndBytes();
}

void ResumeRunProgressAfterStop() {
  int stopped = kStopped;
  if (!gShowing.compare_exchange_strong(stopped, kSettingUp)) return;
  WriteRaw(kTitlePushed);
  gShowWhole.store(1);
  gShowing.store(kShown);
}

}  // namespace platform

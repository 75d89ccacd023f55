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
// back to 0 writes the end bytes, so they are written once.
std::atomic<int> gShowing{0};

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
  if (gShowing.exchange(0) == 1) WriteEndBytes();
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

void InstallOwnHandlers() {
  struct sigaction sa {};
  ::sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnEndingSignal;
  for (size_t i = 0; i < kEndingCount; ++i) {
    struct sigaction current {};
    ::sigaction(kEndingSignals[i], nullptr, &current);
    gOwnHandler[i] = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
    if (gOwnHandler[i]) ::sigaction(kEndingSignals[i], &sa, nullptr);
  }
}

// Only where the handler is still this module's: one installed later stays.
void RemoveOwnHandlers() {
  for (size_t i = 0; i < kEndingCount; ++i) {
    if (!gOwnHandler[i]) continue;
    gOwnHandler[i] = false;
    struct sigaction current {};
    ::sigaction(kEndingSignals[i], nullptr, &current);
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == OnEndingSignal)
      ::signal(kEndingSignals[i], SIG_DFL);
  }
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
  int free = 0;
  if (!gShowing.compare_exchange_strong(free, 2)) return;  // another one shows progress
  static bool registered = false;
  if (!registered) {
    ::atexit(RestoreAtExit);
    registered = true;
  }
  InstallOwnHandlers();
  if (WriteStdout(kTitlePushed) != 0) {
    gShowing.store(0);
    RemoveOwnHandlers();
    return;
  }
  // Only now is there a title to take back.
  gShowing.store(1);
  FState->active = true;
}

TRunProgress::~TRunProgress() {
  if (!FState->active) return;
  if (gShowing.exchange(0) == 1) WriteEndBytes();
  RemoveOwnHandlers();
}

void TRunProgress::Show(const std::string& title, int percent) {
  if (!FState->active || gShowing.load() != 1) return;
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
  if (gShowing.exchange(0) != 1) return;
  WriteRaw(kSequenceEnd);
  WriteEndBytes();
}

}  // namespace platform

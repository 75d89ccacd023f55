#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>

#include "platform/codepage.h"
#include "platform/terminal.h"
#include "platform/unicode.h"
#include "platform/window_title.h"

namespace platform {
namespace {

// How long the rest of an escape sequence or a UTF-8 character may lag
// behind its first byte; a lone ESC is Escape once this has passed.
constexpr int kSequenceWaitMs = 50;

constexpr int kTimeout = -1;
constexpr int kEnd = -2;

constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

// Shared with the signal handlers, hence plain and set before they are installed.
struct termios gSaved;
struct termios gRaw;
volatile sig_atomic_t gRawActive = 0;

// Bytes read ahead (a peeked byte).
std::string& Pending() {
  static std::string pending;
  return pending;
}

void ApplySaved() { ::tcsetattr(STDIN_FILENO, TCSANOW, &gSaved); }
void ApplyRaw() { ::tcsetattr(STDIN_FILENO, TCSANOW, &gRaw); }

void OnTerminatingSignal(int sig) {
  RestoreRunProgressOnSignal();
  if (gRawActive) ApplySaved();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// The shell gets its terminal back as it gave it, title included, while
// the process is stopped.
void OnStop(int) {
  int savedErrno = errno;
  SuspendRunProgressOnStop();
  if (gRawActive) ApplySaved();
  ::kill(::getpid(), SIGSTOP);
  if (gRawActive) ApplyRaw();
  ResumeRunProgressAfterStop();
  errno = savedErrno;
}

void RestoreAtExit() {
  if (gRawActive) {
    ApplySaved();
    gRawActive = 0;
  }
}

struct sigaction gOldActions[sizeof(kTerminatingSignals) / sizeof(int) + 1];

void InstallHandlers() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnTerminatingSignal;
  size_t i = 0;
  for (int sig : kTerminatingSignals) ::sigaction(sig, &sa, &gOldActions[i++]);
  sa.sa_handler = OnStop;
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, &sa, &gOldActions[i]);
}

void RemoveHandlers() {
  size_t i = 0;
  for (int sig : kTerminatingSignals) ::sigaction(sig, &gOldActions[i++], nullptr);
  ::sigaction(SIGTSTP, &gOldActions[i], nullptr);
}

// One byte of standard input: from what was read ahead, else from the file
// descriptor, waiting at most `timeoutMs` (-1: for ever).
int ReadByte(int timeoutMs) {
  std::string& pending = Pending();
  if (!pending.empty()) {
    unsigned char b = static_cast<unsigned char>(pending.front());
    pending.erase(0, 1);
    return b;
  }
  for (;;) {
    struct pollfd p {
      STDIN_FILENO, POLLIN, 0
    };
    int r = ::poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return kTimeout;
    unsigned char b;
    ssize_t n = ::read(STDIN_FILENO, &b, 1);
    if (n == 1) return b;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return kEnd;
  }
}

void PushBack(int b) {
  if (b >= 0) Pending().insert(Pending().begin(), static_cast<char>(b));
}

TKey SwallowSequence(int introducer) {
  if (introducer == '[') {
    for (;;) {
      int c = ReadByte(kSequenceWaitMs);
      if (c < 0 || (c >= 0x40 && c <= 0x7E)) break;
    }
  } else {
    ReadByte(kSequenceWaitMs);  // SS3: one more byte
  }
  return TKey{false, 0};
}

// The rest of a UTF-8 character after its lead byte, read as it arrives.
TKey CharacterKey(int lead) {
  const size_t length = Utf8LengthByLead(static_cast<unsigned char>(lead));
  if (length < 2) return TKey{false, 0};
  std::string bytes(1, static_cast<char>(lead));
  while (bytes.size() < length) {
    int c = ReadByte(kSequenceWaitMs);
    if (c < 0 || (c & 0xC0) != 0x80) {
      PushBack(c);
      return TKey{false, 0};
    }
    bytes += static_cast<char>(c);
  }
  size_t i = 0;
  char32_t cp;
  return DecodeUtf8(bytes, i, cp) ? TKey{false, cp} : TKey{false, 0};
}

}  // namespace

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }
bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool TerminalSize(int& rows, int& cols) {
  struct winsize ws {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return false;
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

bool ConsoleCursor(int&, int&) { return false; }
bool PlaceConsoleCursor(int, int) { return false; }
bool ConsoleBufferSize(int&, int&) { return false; }

int WriteStdout(std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

uint32_t StdoutCodePage() { return kUtf8CodePage; }

void RingBell() {
  int fd = ::isatty(STDOUT_FILENO) ? STDOUT_FILENO : ::isatty(STDERR_FILENO) ? STDERR_FILENO : -1;
  if (fd >= 0) {
    ssize_t ignored = ::write(fd, "\a", 1);
    (void)ignored;
  }
}

TTerminalMode::TTerminalMode() {
  ::signal(SIGPIPE, SIG_IGN);
  if (!StdinIsTerminal() || ::tcgetattr(STDIN_FILENO, &gSaved) != 0) return;
  gRaw = gSaved;
  gRaw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  gRaw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  gRaw.c_cc[VMIN] = 1;
  gRaw.c_cc[VTIME] = 0;
  static bool registered = false;
  if (!registered) {
    ::atexit(RestoreAtExit);
    registered = true;
  }
  InstallHandlers();
  gRawActive = 1;
  ApplyRaw();
}

TTerminalMode::~TTerminalMode() {
  if (!gRawActive) return;
  gRawActive = 0;
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gSaved);
  RemoveHandlers();
}

namespace {
// Whether the pause object that is alive took the raw mode away.
bool gPaused = false;
}  // namespace

TTerminalPause::TTerminalPause() {
  if (!gRawActive) return;
  gRawActive = 0;
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gSaved);
  gPaused = true;
}

TTerminalPause::~TTerminalPause() {
  if (!gPaused) return;
  gPaused = false;
  // What the other program changed (size, modes) is not kept.
  gRawActive = 1;
  ApplyRaw();
}

TKey ReadKey() {
  int b = ReadByte(-1);
  if (b < 0) return TKey{true, 0};
  if (b == 0x1B) {
    int next = ReadByte(kSequenceWaitMs);
    if (next == '[' || next == 'O') return SwallowSequence(next);
    PushBack(next);
    return TKey{false, kKeyEscape};
  }
  if (b == '\r') {
    // A line end written as CR LF (an answer file) is one Enter, not two.
    int next = ReadByte(0);
    if (next != '\n') PushBack(next);
    return TKey{false, kKeyEnter};
  }
  if (b == '\n') return TKey{false, kKeyEnter};
  if (b < 0x80) return TKey{false, static_cast<char32_t>(b)};
  return CharacterKey(b);
}

bool KeyWaiting() {
  if (!StdinIsTerminal()) return false;
  if (!Pending().empty()) return true;
  struct pollfd p {
    STDIN_FILENO, POLLIN, 0
  };
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace platform

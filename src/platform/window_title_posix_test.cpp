#include "platform/window_title.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/signal_cleanup.h"
#include "platform/terminal.h"

namespace platform {
namespace {

const std::string kPush = "\x1b[22;0t";
const std::string kEnd = "\x1b]9;4;0\x07\x1b[23;0t";
const std::string kCut = "\x1b\\";  // ends a sequence a signal may have cut off
const std::string kShown = "\x1b]0;sondrel – 1/2 – 50 %\x07\x1b]9;4;1;50\x07";
// Written by a child once it waits for its signal.
const std::string kWaiting = "<wartet>";

// Where a child's standard output goes.
enum class TOutput { Terminal, File, Pipe };

struct TChildRun {
  std::string bytes;  // everything it wrote to standard output
  int status = 0;
};

// A pseudo-terminal whose other side is read here.
int OpenTerminal(std::string& slaveName) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  slaveName = ::ptsname(master);
  return master;
}

// Everything from `fd` until its writers are gone; `onData` sees the bytes
// read so far after each read.
std::string ReadAll(int fd, const std::function<void(const std::string&)>& onData) {
  std::string bytes;
  for (;;) {
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      bytes.append(buf, static_cast<size_t>(n));
      if (onData) onData(bytes);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return bytes;  // EOF, or EIO once the terminal's last user is gone
  }
}

// The child's standard output: the other side of a pseudo-terminal or of a
// pipe, or a file read once the child has ended.
struct TOutputPlace {
  explicit TOutputPlace(TOutput aKind) : kind(aKind) {
    int fds[2];
    if (kind == TOutput::Terminal) {
      reader = OpenTerminal(slaveName);
    } else if (kind == TOutput::Pipe && ::pipe(fds) == 0) {
      reader = fds[0];
      writer = fds[1];
    } else if (kind == TOutput::File) {
      char name[] = "/tmp/sondrel-title-XXXXXX";
      reader = ::mkstemp(name);
      ::unlink(name);
    }
  }
  ~TOutputPlace() {
    if (reader >= 0) ::close(reader);
    if (writer >= 0) ::close(writer);
  }
  // In the child: standard output (and input, for a terminal) become it.
  void TakeInChild() const {
    ::setsid();
    if (kind == TOutput::Terminal) {
      const int fd = ::open(slaveName.c_str(), O_RDWR);
      ::dup2(fd, STDIN_FILENO);
      ::dup2(fd, STDOUT_FILENO);
    } else {
      ::dup2(kind == TOutput::Pipe ? writer : reader, STDOUT_FILENO);
    }
  }
  // Once the child runs, the parent's copy of the write end goes.
  void CloseWriter() {
    if (writer >= 0) ::close(writer);
    writer = -1;
  }
  std::string ReadBack(const std::function<void(const std::string&)>& onData) {
    if (kind == TOutput::File) ::lseek(reader, 0, SEEK_SET);
    return ReadAll(reader, onData);
  }
  TOutput kind;
  std::string slaveName;
  int reader = -1;
  int writer = -1;
};

// Runs `body` in a child process with its standard output on `output`.
// `signal`, when not 0, is sent once the child has written kWaiting.
TChildRun RunInChild(TOutput output, const std::function<void()>& body, int signal = 0,
                     const char* term = "xterm") {
  TChildRun run;
  TOutputPlace place(output);
  EXPECT_GE(place.reader, 0);
  if (place.reader < 0) return run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    place.TakeInChild();
    if (term) {
      ::setenv("TERM", term, 1);
    } else {
      ::unsetenv("TERM");
    }
    body();
    ::_exit(0);
  }
  place.CloseWriter();
  bool sent = false;
  const auto sendOnWait = [&](const std::string& bytes) {
    if (signal != 0 && !sent && bytes.find(kWaiting) != std::string::npos) {
      ::kill(pid, signal);
      sent = true;
    }
  };
  if (output != TOutput::File) run.bytes = place.ReadBack(sendOnWait);
  ::waitpid(pid, &run.status, 0);
  if (output == TOutput::File) run.bytes = place.ReadBack(nullptr);
  return run;
}

void ShowHalf(TRunProgress& progress) { progress.Show("sondrel – 1/2 – 50 %", 50); }

TEST(RunProgressPosix, ExactBytesOnATerminal) {
  const TChildRun run = RunInChild(TOutput::Terminal, [] {
    TRunProgress progress;
    ShowHalf(progress);
    ShowHalf(progress);  // nothing changed: nothing written
    progress.Show("sondrel – 2/2 – 100 %", 50);
    progress.Show("sondrel – 2/2 – 100 %", 250);
  });
  EXPECT_EQ(run.bytes,
            kPush + kShown + "\x1b]0;sondrel – 2/2 – 100 %\x07" + "\x1b]9;4;1;100\x07" + kEnd);
  EXPECT_TRUE(WIFEXITED(run.status));
}

TEST(RunProgressPosix, ControlCharactersNeverReachTheTerminal) {
  const TChildRun run = RunInChild(TOutput::Terminal, [] {
    TRunProgress progress;
    progress.Show(
        "a\x07"
        "b\x1b]0;c\xc2\x9b"
        "d\xff"
        "e",
        -5);
  });
  EXPECT_EQ(run.bytes, kPush + "\x1b]0;ab]0;cde\x07\x1b]9;4;1;0\x07" + kEnd);
}

TEST(RunProgressPosix, NothingWithoutATerminal) {
  struct Case {
    const char* name;
    TOutput output;
    const char* term;
  } const cases[] = {
      {"file", TOutput::File, "xterm"},
      {"pipe", TOutput::Pipe, "xterm"},
      {"dumb terminal", TOutput::Terminal, "dumb"},
  };
  for (const Case& f : cases) {
    const TChildRun run = RunInChild(
        f.output,
        [] {
          TRunProgress progress;
          ShowHalf(progress);
          WriteStdout("|");
        },
        0, f.term);
    EXPECT_EQ(run.bytes, "|") << f.name;
  }
}

TEST(RunProgressPosix, WithoutTermTheSequencesAreWritten) {
  const TChildRun run = RunInChild(
      TOutput::Terminal,
      [] {
        TRunProgress progress;
        ShowHalf(progress);
      },
      0, nullptr);
  EXPECT_EQ(run.bytes, kPush + kShown + kEnd);
}

TEST(RunProgressPosix, OneObjectAtATime) {
  const TChildRun run = RunInChild(TOutput::Terminal, [] {
    TRunProgress progress;
    {
      TRunProgress second;
      second.Show("zweites", 7);
    }
    ShowHalf(progress);
  });
  EXPECT_EQ(run.bytes, kPush + kShown + kEnd);
}

TEST(RunProgressPosix, ExitWithoutTheDestructorRestores) {
  const TChildRun run = RunInChild(TOutput::Terminal, [] {
    static TRunProgress* progress = new TRunProgress;  // never destroyed
    ShowHalf(*progress);
    ::exit(0);
  });
  EXPECT_EQ(run.bytes, kPush + kShown + kEnd);
}

// Each way a terminating signal can find the process while progress shows:
// unhandled otherwise, with the terminal's raw mode, with the clean-up of
// the children made before or after the progress, and with both.
TEST(RunProgressPosix, TerminatingSignalsRestoreOnce) {
  struct Case {
    const char* name;
    int signal;
    bool terminalMode;
    bool cleanupFirst;
    bool cleanupAfter;
  } const cases[] = {
      {"SIGTERM, no other handler", SIGTERM, false, false, false},
      {"SIGINT, no other handler", SIGINT, false, false, false},
      {"SIGHUP, no other handler", SIGHUP, false, false, false},
      {"SIGTERM, clean-up made first", SIGTERM, false, true, false},
      {"SIGINT, clean-up made first", SIGINT, false, true, false},
      {"SIGTERM, clean-up made after", SIGTERM, false, false, true},
      {"SIGINT, terminal mode", SIGINT, true, false, false},
      {"SIGTERM, terminal mode and clean-up", SIGTERM, true, true, false},
      {"SIGQUIT, terminal mode", SIGQUIT, true, false, false},
  };
  for (const Case& f : cases) {
    const TChildRun run = RunInChild(
        TOutput::Terminal,
        [&f] {
          std::unique_ptr<TTerminalMode> mode(f.terminalMode ? new TTerminalMode : nullptr);
          std::unique_ptr<TSignalCleanup> first(f.cleanupFirst ? new TSignalCleanup : nullptr);
          TRunProgress progress;
          std::unique_ptr<TSignalCleanup> after(f.cleanupAfter ? new TSignalCleanup : nullptr);
          ShowHalf(progress);
          WriteStdout(kWaiting);
          for (;;) ::pause();
        },
        f.signal);
    EXPECT_EQ(run.bytes, kPush + kShown + kWaiting + kCut + kEnd) << f.name;
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == f.signal) << f.name;
  }
}

TEST(RunProgressPosix, FormerHandlersComeBack) {
  const TChildRun run = RunInChild(TOutput::Terminal, [] {
    { TRunProgress progress; }
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    WriteStdout(now.sa_handler == SIG_DFL ? "default" : "changed");
  });
  EXPECT_EQ(run.bytes, kPush + kEnd + "default");
}

}  // namespace
}  // namespace platform

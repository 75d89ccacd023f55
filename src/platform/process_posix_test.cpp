/*
 * Runs short shell scripts as real children and checks what TChildProcess reports: exit status,
 * start errors, piped input and output, timing and forced ending. Typically a test writes its
 * script into the fixture's temporary folder, starts it and calls Wait, whose callback gathers the
 * error output. Scripts answer on standard error because standard output is discarded unless a
 * test asks for both.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "helpers/files.h"
#include "helpers/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class ProcessTest : public ::testing::Test {
 protected:
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = FFolder.File(name);
    testhelpers::WriteScript(path, body);
    return path;
  }

  // Runs to the end, collecting the error output.
  static std::string Run(TChildProcess& p, int sliceMs = 50) {
    std::string err;
    p.Wait(sliceMs, [&] { p.ReadAvailable(err); });
    return err;
  }
  testhelpers::TTempFolder FFolder{"sondrel-process"};
  // Initialised from FFolder, so it has to stay declared after it.
  const std::string FDir = FFolder.Path();
};

TEST_F(ProcessTest, ExitStatusAndSignal) {
  // The last two scripts signal their own shell through $$, so the child dies without exiting:
  // SIGTERM gives 143, SIGKILL 137.
  struct Case {
    const char* body;
    int exitCode;
  } const cases[] = {
      {"exit 0\n", 0},
      {"exit 3\n", 3},
      {"exit 255\n", 255},
      {"kill -TERM $$\n", 128 + 15},
      {"kill -KILL $$\n", 128 + 9},
  };
  for (const auto& f : cases) {
    TChildProcess p;
    ASSERT_TRUE(p.Start({Script("s", f.body)}));
    Run(p);
    EXPECT_TRUE(p.Ended());
    EXPECT_EQ(p.ExitCode(), f.exitCode) << f.body;
    EXPECT_EQ(p.ErrorCode(), 0);
  }
}

TEST_F(ProcessTest, ChildStartsWithDefaultSignals) {
  // An ignored signal stays ignored across exec. Unless the start resets it, the shell would shrug
  // off its own SIGINT and reach exit 0 instead of giving 130.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old);
  TChildProcess p;
  const bool started = p.Start({Script("s", "kill -INT $$\nexit 0\n")});
  ::sigaction(SIGINT, &old, nullptr);
  // Checked only once the old SIGINT handling is back, since a failing ASSERT_TRUE leaves the test
  // at once.
  ASSERT_TRUE(started);
  Run(p);
  EXPECT_EQ(p.ExitCode(), 128 + 2);
}

TEST_F(ProcessTest, StartFailureGivesErrno) {
  TChildProcess missing;
  EXPECT_FALSE(missing.Start({FDir + "/nicht-da"}));
  EXPECT_EQ(missing.ErrorCode(), ENOENT);
  EXPECT_EQ(missing.ExitCode(), 0);

  const std::string plain = FDir + "/kein-programm";
  std::ofstream(plain) << "text";
  fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
  TChildProcess notExecutable;
  EXPECT_FALSE(notExecutable.Start({plain}));
  EXPECT_EQ(notExecutable.ErrorCode(), EACCES);
}

TEST_F(ProcessTest, ArgumentsArriveUnchanged) {
  // A shell in between would expand, split or drop these; the empty one must still arrive, as an
  // empty line.
  const std::vector<std::string> odd = {"with blank", "\"quoted\"",    "it's",       "$HOME",
                                        "`id`",       "-leading-dash", "Hörspiel ß", "a;b|c&d",
                                        "",           "*.mp3",         "back\\slash"};
  std::vector<std::string> argv = {
      Script("echo-args", "for a in \"$@\"; do printf '%s\\n' \"$a\" >&2; done\n")};
  argv.insert(argv.end(), odd.begin(), odd.end());
  TChildProcess p;
  ASSERT_TRUE(p.Start(argv));
  std::string expected;
  for (const auto& a : odd) expected += a + "\n";
  EXPECT_EQ(Run(p), expected);
  EXPECT_EQ(p.ExitCode(), 0);
}

TEST_F(ProcessTest, InputPipeCarriesQuitAndOutputIsDiscarded) {
  // Echoes what it reads on stdin to stderr; stdout must go nowhere.
  const std::string s = Script("q", "echo to-stdout\nread -r line\necho \"got:$line\" >&2\n");
  TChildProcess p;
  ASSERT_TRUE(p.Start({s}));
  EXPECT_TRUE(p.WriteInput("q\n"));
  EXPECT_EQ(Run(p), "got:q\n");
  EXPECT_FALSE(p.WriteInput("q"));  // after the end nothing is written
}

TEST_F(ProcessTest, OutputWithTheErrorsArrivesInTheirPipe) {
  const std::string s = Script("version", "echo 'prog version 1.0'\necho more >&2\necho last\n");
  TChildProcess p;
  ASSERT_TRUE(p.Start({s}, TChildOutput::WithErrors));
  EXPECT_EQ(Run(p), "prog version 1.0\nmore\nlast\n");
  EXPECT_EQ(p.ExitCode(), 0);
}

TEST_F(ProcessTest, WriteToAChildThatClosedItsInputDoesNotKillUs) {
  const std::string s = Script("closer", "exec 0<&-\nsleep 0.3\n");
  TChildProcess p;
  ASSERT_TRUE(p.Start({s}));
  // Gives the script time to close its input. Before that the pipe still has a reader, and the
  // byte would be buffered and the write succeed.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(p.WriteInput("q"));
  Run(p);
  EXPECT_EQ(p.ExitCode(), 0);
}

TEST_F(ProcessTest, EndNoticedBeforeTheSliceIsOver) {
  // A grandchild keeps the error pipe open; the wait must not hang on it.
  const std::string s = Script("quick", "sleep 5 >/dev/null 2>&2 &\necho bye >&2\nexit 0\n");
  TChildProcess p;
  ASSERT_TRUE(p.Start({s}));
  const auto start = std::chrono::steady_clock::now();
  int slices = 0;
  std::string err;
  // The slice is longer than the 2500 ms allowed below, so the test passes only if the end cuts
  // the slice short. The single callback must then collect all the output.
  p.Wait(3000, [&] {
    ++slices;
    p.ReadAvailable(err);
  });
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(2500));
  EXPECT_EQ(slices, 1);
  EXPECT_EQ(err, "bye\n");
}

TEST_F(ProcessTest, WorkRunsEverySlice) {
  const std::string s = Script("slow", "echo a >&2\nsleep 0.35\necho b >&2\n");
  TChildProcess p;
  ASSERT_TRUE(p.Start({s}));
  int slices = 0;
  std::string err;
  // The child lives at least 350 ms, so slices end near 100, 200 and 300 ms, and one more follows
  // its end.
  p.Wait(100, [&] {
    ++slices;
    p.ReadAvailable(err);
  });
  EXPECT_GE(slices, 3);
  EXPECT_EQ(err, "a\nb\n");
}

TEST_F(ProcessTest, TerminateEndsAChildThatIgnoresInput) {
  const std::string s = Script("stubborn", "trap '' TERM\nwhile :; do sleep 0.05; done\n");
  TChildProcess p;
  ASSERT_TRUE(p.Start({s}));
  bool asked = false;
  int slices = 0;
  p.Wait(50, [&] {
    // True here means only that SIGTERM was sent; the script ignores it and runs on. SIGKILL two
    // slices later cannot be ignored, hence 137.
    if (++slices == 2) asked = p.Terminate(false);
    if (slices == 4) p.Terminate(true);
  });
  EXPECT_TRUE(asked);
  EXPECT_EQ(p.ExitCode(), 128 + 9);
}

}  // namespace
}  // namespace platform

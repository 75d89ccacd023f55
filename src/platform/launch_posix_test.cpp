/*
 * Runs real shell commands through RunAndWait and StartDetached and checks the exit status, the
 * start result and the text a child leaves in a temporary file. The tests need sh and true on the
 * search path.
 */
#include "platform/launch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "platform/places.h"

namespace platform {
namespace {

// A file that cannot be opened reads as "", which lets the detached test poll for one not yet
// made.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RunAndWait, ReportsExitStatusSignalAndStartFailure) {
  EXPECT_EQ(RunAndWait({"true"}), 0);
  EXPECT_EQ(RunAndWait({"sh", "-c", "exit 7"}), 7);
  // $$ is the shell's own process id, so it ends itself by SIGTERM, 15, and 143 is reported.
  EXPECT_EQ(RunAndWait({"sh", "-c", "kill -TERM $$"}), 128 + 15);
  // Ignored here while the child runs, but the child's own to take.
  EXPECT_EQ(RunAndWait({"sh", "-c", "kill -INT $$"}), 128 + 2);
  EXPECT_EQ(RunAndWait({"/nonexistent/program"}), -1);
  EXPECT_EQ(RunAndWait({"kein-solches-programm-xyz"}), -1);
  EXPECT_EQ(RunAndWait({}), -1);
}

// The way a user's VISUAL runs: the shell reads the variable's text, the file
// arrives untouched as "$1" whatever it holds.
TEST(RunAndWait, FileArgumentSurvivesTheShell) {
  const std::string out = TempFolder() + "sondrel-launch-" +
                          std::to_string(::testing::UnitTest::GetInstance()->random_seed());
  const std::vector<std::string> files = {"a b", "\"q\" $HOME `id` 'x' ; | & *", "-n",
                                          "zeile\nzwei"};
  for (const std::string& file : files) {
    const std::string visual = "printf '%s|' -x";
    // The "sh" after the script becomes $0, which makes `file` $1 and `out` $2. printf repeats its
    // format for each argument, so "a b" gives "-x|a b|".
    ASSERT_EQ(RunAndWait({"/bin/sh", "-c", visual + " \"$1\" > \"$2\"", "sh", file, out}), 0);
    EXPECT_EQ(Read(out), "-x|" + file + "|");
  }
  DeleteFileAt(out);
}

TEST(StartDetached, StartsWithoutWaiting) {
  const std::string mark = TempFolder() + "sondrel-detached-" +
                           std::to_string(::testing::UnitTest::GetInstance()->random_seed());
  DeleteFileAt(mark);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(StartDetached({"sh", "-c", "sleep 1; echo da > \"$1\"", "sh", mark}));
  // The child sleeps a full second, so a start that waited for it could not stay below 900 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_FALSE(FileExists(mark));
  // Nobody's child here: nothing is left to reap.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  // Waits up to 200 times 25 ms, 5 seconds. The whole text is compared because the shell creates
  // the file before echo fills it.
  for (int i = 0; i < 200 && Read(mark) != "da\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(Read(mark), "da\n");
  DeleteFileAt(mark);
}

TEST(StartDetached, MissingProgramIsReported) {
  EXPECT_FALSE(StartDetached({"/nonexistent/program"}));
  EXPECT_FALSE(StartDetached({}));
}

TEST(FindInPath, FindsExecutablesOnly) {
  EXPECT_EQ(FindInPath("sh").empty(), false);
  EXPECT_EQ(FindInPath("kein-solches-programm-xyz"), "");
  EXPECT_EQ(FindInPath(""), "");
}

}  // namespace
}  // namespace platform

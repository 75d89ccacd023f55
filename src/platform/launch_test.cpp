/*
 * Checks program starts by their visible effects: the exit number handed back, the text a shell
 * command leaves in a file, and how soon a start returns. The children are small shell commands,
 * and their files in the temporary folder carry the run's random seed in their names. The path
 * lookup is checked with a present, an absent and an empty name.
 */
#include "platform/launch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/files.h"

namespace platform {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(StarteUndWarte, ReportsExitStatusSignalAndStartFailure) {
  EXPECT_EQ(StarteUndWarte({"true"}), 0);
  EXPECT_EQ(StarteUndWarte({"sh", "-c", "exit 7"}), 7);
  // A child ended by a signal counts as 128 plus its number, here 128 + 15 = 143.
  EXPECT_EQ(StarteUndWarte({"sh", "-c", "kill -TERM $$"}), 128 + 15);
  EXPECT_EQ(StarteUndWarte({"/nonexistent/program"}), -1);
  EXPECT_EQ(StarteUndWarte({"kein-solches-programm-xyz"}), -1);
  EXPECT_EQ(StarteUndWarte({}), -1);
}

// The way a user's VISUAL runs: the shell reads the variable's text, the file
// arrives untouched as "$1" whatever it holds.
TEST(StarteUndWarte, FileArgumentSurvivesTheShell) {
  const std::string out = TempFolder() + "sondrel-launch-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
  // Names a shell would split, expand, take for an option or break at the line end if they stood
  // in its command text.
  const std::vector<std::string> files = {"a b", "\"q\" $HOME `id` 'x' ; | & *", "-n", "zeile\nzwei"};
  for (const std::string& file : files) {
    const std::string visual = "printf '%s|' -x";
    // Only the file travels as an argument, as $1 behind the $0 "sh". The output path is part of
    // the command text between single quotes, so it must not hold a single quote itself.
    ASSERT_EQ(StarteUndWarte({"/bin/sh", "-c", visual + " \"$1\" > '" + out + "'", "sh", file}), 0);
    EXPECT_EQ(Read(out), "-x|" + file + "|");
  }
  DeleteFileAt(out);
}

TEST(StarteLosgeloest, StartsWithoutWaiting) {
  const std::string mark = TempFolder() + "sondrel-detached-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
  DeleteFileAt(mark);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(StarteLosgeloest({"sh", "-c", "sleep 1; echo da > \"$1\"", "sh", mark}));
  // The margin lies below the child's sleep of one second, so waiting for the child would fail
  // here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_FALSE(FileExists(mark));
  // Gives the child up to 5 s (200 rounds of 25 ms) and stops as soon as the whole line is there,
  // not when the file merely exists.
  for (int i = 0; i < 200 && Read(mark) != "da\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(Read(mark), "da\n");
  DeleteFileAt(mark);
}

TEST(StarteLosgeloest, MissingProgramIsReported) {
  EXPECT_FALSE(StarteLosgeloest({"/nonexistent/program"}));
  EXPECT_FALSE(StarteLosgeloest({}));
}

TEST(SucheImPfad, FindsExecutablesOnly) {
  EXPECT_EQ(SucheImPfad("sh").empty(), false);
  EXPECT_EQ(SucheImPfad("kein-solches-programm-xyz"), "");
  EXPECT_EQ(SucheImPfad(""), "");
}

}  // namespace
}  // namespace platform

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "platform/files.h"
#include "platform/signal_cleanup.h"

namespace platform {
namespace {

// A terminating signal removes the registered files, then the named folders
// that are empty by then, the newest first (so a folder made inside another
// goes before it); a folder that holds anything, and one never named, stay.
TEST(SignalCleanupPosix, SignalRemovesTheNamedFoldersLeftEmpty) {
  testhelpers::TTempFolder dir("sondrel-signal");
  const std::string book = dir.Folder() + "Buch/";
  const std::string cd = book + "CD 1/";
  const std::string kept = dir.Folder() + "Behalten/";
  const std::string unnamed = dir.Folder() + "Fremd/";
  for (const auto& f : {cd, kept, unnamed}) ASSERT_TRUE(ForceDirectories(f));
  testhelpers::WriteText(cd + ".sondrel-0.tmp", "halb");
  testhelpers::WriteText(kept + "x.mp3", "fertig");

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    TSignalCleanup cleanup;
    TRemoveOnSignal temporary(cd + ".sondrel-0.tmp");
    for (const auto& f : {book, cd, kept}) RemoveFolderOnSignalWhenEmpty(f);
    if (::write(ready[1], "x", 1) != 1) ::_exit(2);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_FALSE(FolderExists(book));
  EXPECT_TRUE(FileExists(kept + "x.mp3"));
  EXPECT_TRUE(FolderExists(unnamed));
}

// Forgotten folders are not touched by a later signal.
TEST(SignalCleanupPosix, ForgottenFoldersStay) {
  testhelpers::TTempFolder dir("sondrel-signal");
  const std::string made = dir.Folder() + "Neu/";
  ASSERT_TRUE(ForceDirectories(made));
  const pid_t pid = ::fork();
  if (pid == 0) {
    TSignalCleanup cleanup;
    RemoveFolderOnSignalWhenEmpty(made);
    ForgetFoldersToRemoveOnSignal();
    ::raise(SIGTERM);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(FolderExists(made));
}

}  // namespace
}  // namespace platform

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "helpers/children_win32.h"
#include "helpers/temp_folder_win32.h"
#include "platform/files.h"
#include "platform/held_file.h"
#include "platform/process.h"
#include "platform/signal_cleanup.h"
#include "platform/stream.h"

namespace platform {
namespace {

using testhelpers::AwaitReportedPid;
using testhelpers::Cmd;
using testhelpers::HelperArgs;
using testhelpers::TReportTo;
using testhelpers::TWinTempFolder;
using testhelpers::WriteFileAt;

// What Ctrl+C or closing the console window does while a batch runs: the
// encoders are killed first (a running one keeps its output open, and an
// open file cannot be removed), then the registered outputs are removed and
// the system's default action is left to end the process. Called directly:
// wine raises no console event for a program (GenerateConsoleCtrlEvent fails).
TEST(SignalCleanupWin32, ConsoleEventKillsChildrenAndRemovesRegisteredFiles) {
  TWinTempFolder dir;
  const std::string held = dir.File("Ausgabe \xC3\xA4.mp3");
  const std::string idle = dir.File("frei.mp3");
  const std::string released = dir.File("nicht mehr angemeldet.mp3");
  const std::string unregistered = dir.File("eingabe.mp3");
  for (const auto& f : {idle, released, unregistered}) ASSERT_TRUE(WriteFileAt(f, "x"));

  TSignalCleanup cleanup;
  TRemoveOnSignal removeHeld(held);
  TRemoveOnSignal removeIdle(idle);
  { TRemoveOnSignal removedAgain(released); }
  TChildProcess sleeper;
  {
    TReportTo reportTo(held);
    ASSERT_TRUE(sleeper.Start(HelperArgs("Sleeps")));
  }
  TChildProcess waiting;  // waits for input that never comes
  ASSERT_TRUE(waiting.Start({Cmd(), "/c", "set /p antwort="}));
  ASSERT_NE(AwaitReportedPid(held), 0u);
  ASSERT_FALSE(DeleteFileAt(held)) << "the open output should not be removable";

  EXPECT_FALSE(CleanUpOnConsoleEvent(CTRL_C_EVENT));

  for (TChildProcess* child : {&sleeper, &waiting}) {
    child->Wait(50, {});
    EXPECT_EQ(child->ExitCode(), 1);  // killed, not ended on its own
  }
  EXPECT_FALSE(FileExists(held));
  EXPECT_FALSE(FileExists(idle));
  EXPECT_TRUE(FileExists(released));
  EXPECT_TRUE(FileExists(unregistered));
}

// After the files, the named folders that are empty by then go, the newest
// first; one that holds anything, and one never named, stay. The encoder's
// held output, removed while its owner still has it open, leaves its folder
// only when the owner lets go of it and ends its registration: the handler
// waits for that, since the process ends right after it.
TEST(SignalCleanupWin32, ConsoleEventRemovesTheNamedFoldersLeftEmpty) {
  TWinTempFolder dir;
  const std::string book = dir.File("Buch \xC3\x9C\\");
  const std::string cd = book + "CD 1.\\";
  const std::string kept = dir.File("Behalten\\");
  const std::string unnamed = dir.File("Fremd\\");
  for (const auto& f : {cd, kept, unnamed}) ASSERT_TRUE(ForceDirectories(f));
  ASSERT_TRUE(WriteFileAt(kept + "x.mp3", "fertig"));
  TSignalCleanup cleanup;
  auto held = std::make_unique<THeldFile>();
  ASSERT_TRUE(held->Create(cd + ".sondrel-0.tmp"));
  auto registration = std::make_unique<TRemoveOnSignal>(cd + ".sondrel-0.tmp");
  for (const auto& f : {book, cd, kept}) RemoveFolderOnSignalWhenEmpty(f);

  std::future<bool> leftAtReturn = std::async(std::launch::async, [&book] {
    CleanUpOnConsoleEvent(CTRL_C_EVENT);
    return FolderExists(book);
  });
  leftAtReturn.wait_for(std::chrono::milliseconds(500));
  held.reset();
  registration.reset();
  EXPECT_FALSE(leftAtReturn.get()) << "the folder of the held output stayed";
  ForgetFoldersToRemoveOnSignal();
  EXPECT_TRUE(FileExists(kept + "x.mp3"));
  EXPECT_TRUE(FolderExists(unnamed));

  // Forgotten folders are not touched by a later event.
  ASSERT_TRUE(ForceDirectories(cd));
  RemoveFolderOnSignalWhenEmpty(cd);
  ForgetFoldersToRemoveOnSignal();
  CleanUpOnConsoleEvent(CTRL_C_EVENT);
  EXPECT_TRUE(FolderExists(cd));
}

// A conversion whose encoder has just ended (Ctrl+C reaches the encoder too)
// checks and tags its output through the program's own streams, which deny
// removal, and then removes the output or puts it in place itself. The
// handler, meeting the file so held, must not return and let the process end
// with the file still there.
TEST(SignalCleanupWin32, ConsoleEventWaitsForTheProgramsOwnHoldOnARegisteredFile) {
  TWinTempFolder dir;
  const std::string output = dir.File(".sondrel-0.tmp");
  ASSERT_TRUE(WriteFileAt(output, "x"));
  TSignalCleanup cleanup;
  auto registration = std::make_unique<TRemoveOnSignal>(output);
  auto check = std::make_unique<TFileStream>(output, TFileMode::fmOpenRead);
  ASSERT_FALSE(DeleteFileAt(output)) << "the stream should deny removal";

  // What the handler's return would leave behind: the process ends then.
  std::future<bool> leftAtReturn = std::async(std::launch::async, [&output] {
    CleanUpOnConsoleEvent(CTRL_C_EVENT);
    return FileExists(output);
  });
  // Time for the handler to meet the held file; it returns only once the
  // owner is done, so the outcome does not depend on this pause.
  leftAtReturn.wait_for(std::chrono::milliseconds(500));
  check.reset();
  DeleteFileAt(output);
  registration.reset();
  EXPECT_FALSE(leftAtReturn.get()) << "the handler gave up on a file its own process held";
}

// A batch may go on starting encoders while the handler runs (it waits, see
// above); such a child is neither killed by it nor is its output removable.
TEST(SignalCleanupWin32, NoChildStartsOnceAConsoleEventIsHandled) {
  {
    TSignalCleanup cleanup;
    EXPECT_FALSE(CleanUpOnConsoleEvent(CTRL_CLOSE_EVENT));
    TChildProcess late;
    EXPECT_FALSE(late.Start({Cmd(), "/c", "exit 3"}));
    EXPECT_FALSE(late.Started());
    EXPECT_EQ(late.ErrorCode(), ERROR_OPERATION_ABORTED);
  }
  TChildProcess nextBatch;
  ASSERT_TRUE(nextBatch.Start({Cmd(), "/c", "exit 3"}));
  nextBatch.Wait(50, {});
  EXPECT_EQ(nextBatch.ExitCode(), 3);
}

}  // namespace
}  // namespace platform

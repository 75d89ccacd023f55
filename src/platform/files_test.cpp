#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace platform {
namespace {

// A held file stands against removal until it is let go of; one that a
// process left behind (here: never held) goes at once.
TEST(HeldFile, StandsAgainstRemovalWhileHeld) {
  testhelpers::TTempFolder dir("sondrel-held");
  const std::string name = IncludeTrailingDelimiter(dir.Path()) + ".sondrel-0.tmp";
  THeldFile held;
  ASSERT_TRUE(held.Create(name));
  EXPECT_TRUE(FileExists(name));
  EXPECT_EQ(FileSizeOf(name), 0);
  EXPECT_FALSE(RemoveUnheld(name));
  EXPECT_TRUE(FileExists(name));

  THeldFile again;
  EXPECT_FALSE(again.Create(name));
  EXPECT_NE(again.ErrorCode(), 0);

  held.Release();
  EXPECT_TRUE(RemoveUnheld(name));
  EXPECT_FALSE(FileExists(name));
  EXPECT_TRUE(RemoveUnheld(name));  // nothing there is nothing to remove

  const std::string left = IncludeTrailingDelimiter(dir.Path()) + "left.tmp";
  testhelpers::WriteText(left, "left by a killed run");
  EXPECT_TRUE(RemoveUnheld(left));
  EXPECT_FALSE(FileExists(left));
}

// What the encoder writes into a held file stays; letting go keeps the file.
// It opens the file as it is (Windows refuses to create a hidden file anew).
TEST(HeldFile, OthersMayWriteIntoIt) {
  testhelpers::TTempFolder dir("sondrel-held");
  const std::string name = IncludeTrailingDelimiter(dir.Path()) + ".sondrel-1.tmp";
  THeldFile held;
  ASSERT_TRUE(held.Create(name));
  {
    std::fstream encoder(name, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(encoder.is_open());
    encoder << "converted";
  }
  EXPECT_EQ(testhelpers::ReadText(name), "converted");
  held.Release();
  EXPECT_EQ(testhelpers::ReadText(name), "converted");
}

// The caller learns which folders a call made, parents first, so that it can
// take back those it leaves empty; a folder that was there is not among them.
TEST(Folders, ForceDirectoriesTellsWhatItMade) {
  testhelpers::TTempFolder dir("sondrel-made");
  const std::string base = IncludeTrailingDelimiter(dir.Path());
  const char d = kPathDelimiter;
  const std::string da = base + "da" + d;
  ASSERT_TRUE(ForceDirectories(da));
  std::vector<std::string> made;
  const std::string deep = da +
                           "B\xC3\xBC"
                           "cher" +
                           d + "CD 1" + d;
  ASSERT_TRUE(ForceDirectories(deep, &made));
  EXPECT_EQ(made, (std::vector<std::string>{da +
                                                "B\xC3\xBC"
                                                "cher" +
                                                d,
                                            deep}));
  made.clear();
  ASSERT_TRUE(ForceDirectories(deep, &made));
  ASSERT_TRUE(ForceDirectories(da +
                                   "B\xC3\xBC"
                                   "cher" +
                                   d + "CD 2",
                               &made));
  EXPECT_EQ(made, (std::vector<std::string>{da +
                                            "B\xC3\xBC"
                                            "cher" +
                                            d + "CD 2" + d}));

  // Only an empty folder goes.
  testhelpers::WriteText(deep + "a.mp3", "x");
  EXPECT_FALSE(RemoveEmptyFolder(deep));
  EXPECT_TRUE(FolderExists(deep));
  EXPECT_TRUE(DeleteFileAt(deep + "a.mp3"));
  EXPECT_TRUE(RemoveEmptyFolder(deep));
  EXPECT_FALSE(FolderExists(deep));
  EXPECT_FALSE(RemoveEmptyFolder(deep));
}

// Renamed while held, the file stays held under its new name until it is
// let go of; removed while held, it is gone.
TEST(HeldFile, RenamedOrRemovedWhileHeld) {
  testhelpers::TTempFolder dir("sondrel-held");
  const std::string folder = IncludeTrailingDelimiter(dir.Path());
  THeldFile held;
  ASSERT_TRUE(held.Create(folder + ".sondrel-2.tmp"));
  testhelpers::WriteText(folder + "x.mp3", "an old output");
  ASSERT_TRUE(held.RenameTo(folder + "x.mp3"));
  EXPECT_FALSE(FileExists(folder + ".sondrel-2.tmp"));
  EXPECT_EQ(FileSizeOf(folder + "x.mp3"), 0);
  EXPECT_FALSE(RemoveUnheld(folder + "x.mp3"));
  held.Release();
  EXPECT_TRUE(RemoveUnheld(folder + "x.mp3"));

  ASSERT_TRUE(held.Create(folder + ".sondrel-3.tmp"));
  EXPECT_FALSE(held.RenameTo(folder + "missing/x.mp3"));
  EXPECT_TRUE(held.Remove());
  held.Release();
  EXPECT_FALSE(FileExists(folder + ".sondrel-3.tmp"));
}

// A writer's lock keeps out every other, in this process or another, until
// it is let go of. What is no plain file has no lock.
TEST(WriteLock, WritersOneAtATime) {
  testhelpers::TTempFolder dir("sondrel-lock");
  const std::string file = IncludeTrailingDelimiter(dir.Path()) + "a.mp3";
  testhelpers::WriteText(file, "audio");
  using TResult = TWriteLock::TResult;
  TWriteLock first, second;
  ASSERT_EQ(first.TryTake(file), TResult::Taken);
  EXPECT_EQ(second.TryTake(file), TResult::Busy);
  EXPECT_EQ(second.TryTake(file), TResult::Busy);
  first.Release();
  EXPECT_EQ(second.TryTake(file), TResult::Taken);
  EXPECT_EQ(first.TryTake(file), TResult::Busy);
  second.Release();
  EXPECT_EQ(first.TryTake(file), TResult::Taken);
  TWriteLock none;
  EXPECT_EQ(none.TryTake(dir.Path()), TResult::NoFile);
  EXPECT_EQ(none.TryTake(file + ".missing"), TResult::NoFile);
}

// A writer that put a new file in the old one's place still holds the old
// one's lock: the next writer takes the new file's.
TEST(WriteLock, TheNameIsLookedAtAgain) {
  testhelpers::TTempFolder dir("sondrel-lock");
  const std::string folder = IncludeTrailingDelimiter(dir.Path());
  testhelpers::WriteText(folder + "a.mp3", "old");
  testhelpers::WriteText(folder + "new", "new");
  TWriteLock first, second;
  ASSERT_EQ(first.TryTake(folder + "a.mp3"), TWriteLock::TResult::Taken);
  std::string error;
  ASSERT_TRUE(ReplaceFile(folder + "new", folder + "a.mp3", error)) << error;
  EXPECT_EQ(second.TryTake(folder + "a.mp3"), TWriteLock::TResult::Taken);
  TWriteLock third;
  EXPECT_EQ(third.TryTake(folder + "a.mp3"), TWriteLock::TResult::Busy);
}

// A name is given only where nothing has it yet.
TEST(Files, RenameToANewNameReplacesNothing) {
  testhelpers::TTempFolder dir("sondrel-rename");
  const std::string folder = IncludeTrailingDelimiter(dir.Path());
  testhelpers::WriteText(folder + "a", "a");
  testhelpers::WriteText(folder + "b", "b");
  EXPECT_FALSE(RenameToNewName(folder + "a", folder + "b"));
  EXPECT_EQ(testhelpers::ReadText(folder + "b"), "b");
  EXPECT_TRUE(RenameToNewName(folder + "a", folder + "c"));
  EXPECT_FALSE(NameExists(folder + "a"));
  EXPECT_EQ(testhelpers::ReadText(folder + "c"), "a");
  EXPECT_TRUE(NameExists(dir.Path()));
  EXPECT_TRUE(OwnPlainFile(folder + "c"));
  for (const std::string& other : {dir.Path(), folder + "a", std::string()})
    EXPECT_FALSE(OwnPlainFile(other)) << other;
}

// The time of the last write tells which of two files is older. (The C++
// library of the Windows build sets times in whole seconds only, so both are
// set here the same way.)
TEST(FileFacts, ModifiedOrdersFilesByTheirLastWrite) {
  testhelpers::TTempFolder dir("sondrel-facts");
  const std::string older = dir.File("older.mp3");
  const std::string newer = dir.File("newer.mp3");
  testhelpers::WriteBytes(older, {1});
  testhelpers::WriteBytes(newer, {2});
  const auto written = std::filesystem::last_write_time(older);
  std::filesystem::last_write_time(older, written);
  std::filesystem::last_write_time(newer, written + std::chrono::seconds(2));
  TFileFacts o, n;
  ASSERT_TRUE(FileFactsOf(older, o));
  ASSERT_TRUE(FileFactsOf(newer, n));
  EXPECT_LT(o.modified, n.modified);
  std::filesystem::last_write_time(newer, written);
  ASSERT_TRUE(FileFactsOf(newer, n));
  EXPECT_EQ(o.modified, n.modified);
}

}  // namespace
}  // namespace platform

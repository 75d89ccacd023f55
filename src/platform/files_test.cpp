#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace platform {
namespace {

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

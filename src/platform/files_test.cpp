#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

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

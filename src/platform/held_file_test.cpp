#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "platform/files.h"
#include "platform/held_file.h"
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

// A file that is there already, held by nobody, is never taken for a new
// one: the encoder would write over it, and its name go to the output.
TEST(HeldFile, NeverTakesAFileThatIsThere) {
  testhelpers::TTempFolder dir("sondrel-held");
  const std::string name = IncludeTrailingDelimiter(dir.Path()) + ".sondrel-4.tmp";
  testhelpers::WriteText(name, "the user's own");
  THeldFile held;
  EXPECT_FALSE(held.Create(name));
  EXPECT_NE(held.ErrorCode(), 0);
  EXPECT_FALSE(held.Remove());
  held.Release();
  EXPECT_EQ(testhelpers::ReadText(name), "the user's own");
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

}  // namespace
}  // namespace platform

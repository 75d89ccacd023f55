#include <gtest/gtest.h>

#include <string>

#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/write_lock.h"

namespace platform {
namespace {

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

}  // namespace
}  // namespace platform

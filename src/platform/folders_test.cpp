/*
 * Checks that MatchesMp3 compares only the last four characters, dot included and in any letter
 * case, so a bare .mp3 matches.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(FoldersTest, MatchesMp3InAnyCase) {
  EXPECT_TRUE(MatchesMp3("a.mp3"));
  EXPECT_TRUE(MatchesMp3("A.MP3"));
  EXPECT_TRUE(MatchesMp3(".hidden.Mp3"));
  EXPECT_TRUE(MatchesMp3(".mp3"));
  EXPECT_FALSE(MatchesMp3("a.mp3x"));
  EXPECT_FALSE(MatchesMp3("a.mp"));
  EXPECT_FALSE(MatchesMp3("mp3"));
  EXPECT_FALSE(MatchesMp3("a_mp3"));
}

}  // namespace
}  // namespace platform

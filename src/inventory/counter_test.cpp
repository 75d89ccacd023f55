/*
 * Checks how rate combinations are counted and how a group's target is picked from them, using
 * hand-written keys and no MP3 file. Each case starts with a fresh counter and reads the outcome
 * through List or GetBestBitSample.
 */
#include "inventory/counter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace sondrel {
namespace {

TEST(TCounter, EmptyCounterGivesEmptyRecord) {
  TCounter c;
  const TCounterRec r = c.GetBestBitSample();
  EXPECT_EQ(r.BitSampleString, "");
  EXPECT_EQ(r.Bitrate, 0);
  EXPECT_EQ(r.Samplerate, 0);
  EXPECT_EQ(r.Count, 0);
}

TEST(TCounter, SameKeyCountsOnceWithFirstParse) {
  TCounter c;
  c.Add("128 44100");
  c.Add("128 44100");
  ASSERT_EQ(c.List().size(), 1u);
  EXPECT_EQ(c.List()[0].Count, 2);
  EXPECT_EQ(c.List()[0].Bitrate, 128);
  EXPECT_EQ(c.List()[0].Samplerate, 44100);
}

// "128x 44100" fails on the letter behind the number, "128" for want of a second one; neither may
// leave a half-made entry in the list.
TEST(TCounter, InvalidKeyRaises) {
  TCounter c;
  EXPECT_THROW(c.Add("128x 44100"), std::invalid_argument);
  EXPECT_THROW(c.Add("128"), std::invalid_argument);
  EXPECT_TRUE(c.List().empty());
}

struct BestFall {
  std::vector<const char*> keys;  // in counting order, repeats raise the count
  const char* ziel;
};

TEST(TCounter, BestCombinationAndTieBreak) {
  // In the fifth row all counts are 1: "128 44100" beats "64 22050" in both rates, but "96 48000"
  // has the lower bit rate and cannot replace it. An equal rate is enough, as "128 48000" after
  // "128 44100" shows.
  const BestFall faelle[] = {
      // equal counts
      {{"128 44100", "192 32000", "160 48000"}, "160 48000"},
      {{"192 32000", "128 44100"}, "192 32000"},
      {{"128 44100", "128 48000"}, "128 48000"},
      {{"128 48000", "128 44100"}, "128 48000"},
      {{"64 22050", "128 44100", "96 48000"}, "128 44100"},
      {{"128 44100", "128 44100"}, "128 44100"},
      {{"128 44100"}, "128 44100"},
      // the count decides before the rates
      {{"64 22050", "192 48000", "64 22050"}, "64 22050"},
      {{"192 48000", "64 22050", "64 22050", "128 44100", "128 44100", "160 44100", "160 44100"},
       "160 44100"},
      // a later higher-both entry with a lower count never wins
      {{"128 44100", "128 44100", "320 48000"}, "128 44100"},
  };
  for (const auto& f : faelle) {
    TCounter c;
    // All rows share one test, so a failure names its keys.
    std::string trace;
    for (const char* k : f.keys) {
      c.Add(k);
      trace += std::string(k) + ", ";
    }
    SCOPED_TRACE(trace);
    EXPECT_EQ(c.GetBestBitSample().BitSampleString, f.ziel);
  }
}

}  // namespace
}  // namespace sondrel

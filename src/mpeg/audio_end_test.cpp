#include "mpeg/audio_end.h"

#include <gtest/gtest.h>

#include <vector>

#include "helpers/trailing_tags.h"

namespace rillwerk {
namespace {

using namespace trailingtags;

const TBytes kAudio(3000, 0xAA);
constexpr int64_t kAudioEnd = 3000;

int64_t EndOf(const TBytes& bytes, int64_t audioStart = 0) {
  platform::TMemoryStream stream(bytes);
  return AudioEnd(stream, audioStart);
}

TEST(AudioEnd, TagsBehindTheAudioInAnyOrderAndNumber) {
  const struct {
    const char* what;
    TBytes tail;
  } cases[] = {
      {"no tag", {}},
      {"ID3v1", ID3v1()},
      {"APEv2 with header", Ape(60000, true)},
      {"APEv2 without header", Ape(40, false)},
      {"APEv1", Ape(40, false, 1000)},
      {"APEv2, then ID3v1", Join({Ape(5000, true), ID3v1()})},
      {"Lyrics3 v1, then ID3v1", Join({Lyrics3v1(300), ID3v1()})},
      {"Lyrics3 v1 of the most lyrics it holds", Join({Lyrics3v1(5100), ID3v1()})},
      {"Lyrics3 v2, then ID3v1", Join({Lyrics3v2(700), ID3v1()})},
      {"APEv2, Lyrics3 v2, ID3v1", Join({Ape(900, true), Lyrics3v2(50), ID3v1()})},
      {"Lyrics3 v1, APEv2", Join({Lyrics3v1(10), Ape(20, true)})},
      {"ID3v2.4 with footer", ID3v24WithFooter(500)},
      {"ID3v2.4 with footer, then ID3v1", Join({ID3v24WithFooter(2000), ID3v1()})},
      {"ID3v1, then ID3v2.4 with footer", Join({ID3v1(), ID3v24WithFooter(30)})},
      {"two ID3v1 tags", Join({ID3v1(), ID3v1()})},
      // Its header's "TAG" stands where an ID3v1 tag would begin.
      {"APEv2 of 131 bytes", Ape(67, true)},
      {"APEv2 of 131 bytes, then ID3v1", Join({Ape(67, true), ID3v1()})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EndOf(Join({kAudio, c.tail})), kAudioEnd);
  }
}

// What only looks like a tag at the end is audio: the end stays where the
// real tags (or the stream) end.
TEST(AudioEnd, WhatOnlyLooksLikeATagIsAudio) {
  const TBytes farBegin = Join({Text("LYRICSBEGIN"), TBytes(5101, 'l'), Text("LYRICSEND")});
  const struct {
    const char* what;
    TBytes tail;
  } cases[] = {
      {"APE footer whose size leaves out the footer", Ape(0, false, 2000, 31)},
      // Read digit by digit, 1 and C would make the right size.
      {"Lyrics3 v2 size with a letter", Lyrics3v2(10, "00001C")},
      {"Lyrics3 v2 size that misses its start", Lyrics3v2(10, "000031")},
      {"Lyrics3 v1 whose start lies too far back", farBegin},
      {"Lyrics3 v1 end without a start", Join({TBytes(200, 'l'), Text("LYRICSEND")})},
      {"ID3v2 footer without its header", ID3v24WithFooter(40, "XYZ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TBytes bytes = Join({kAudio, c.tail, ID3v1()});
    EXPECT_EQ(EndOf(bytes), static_cast<int64_t>(bytes.size()) - 128);
  }
}

// A tag would begin in front of where the audio starts (in an ID3v2 tag at
// the front, or before the place a search starts): it is none.
TEST(AudioEnd, NoTagBeginsBeforeTheAudio) {
  const TBytes bytes = Join({TBytes(100, 0), Ape(500, true), ID3v1()});
  EXPECT_EQ(EndOf(bytes, 100), 100);
  EXPECT_EQ(EndOf(bytes, 101), static_cast<int64_t>(bytes.size()) - 128);
  const TBytes lyrics = Join({Lyrics3v1(40), ID3v1()});
  EXPECT_EQ(EndOf(lyrics, 1), static_cast<int64_t>(lyrics.size()) - 128);
  EXPECT_EQ(EndOf(ID3v1(), 0), 0);
  EXPECT_EQ(EndOf(ID3v1(), 1), 128);
  EXPECT_EQ(EndOf({}, 0), 0);
  EXPECT_EQ(EndOf(Text("TA"), 0), 2);
}

}  // namespace
}  // namespace rillwerk

#include "id3/id3v2_frame_sizes.h"

#include <gtest/gtest.h>

#include "helpers/id3v2_frame_bytes.h"

namespace rillwerk {
namespace {

using namespace frametest;

constexpr bool kSynchsafe = true;
constexpr bool kPlain = false;

TBuffer Text(const std::string& text) { return TBuffer{0} + Raw(text); }

TBuffer Cut(TBuffer bytes, size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

// 300 bytes: 00 00 02 2C synchsafe, which reads 556 plain; 00 00 01 2C
// plain, which reads 172 synchsafe and lands inside the body, on bytes that
// are no frame ID.
const TBuffer kLarge(300, 0x89);

// A 300-byte frame with a plain size whose synchsafe reading lands on `landing`.
TBuffer PlainFrameLandingOn(const TBuffer& landing, const TBuffer& rest = kLarge) {
  TBuffer body = rest;
  std::copy(landing.begin(), landing.end(), body.begin() + 172);
  return FrameBytes("PRIV", body, kPlain);
}

TEST(FrameSizes, TheOtherCodingOnlyWhenItIsPlainlyRight) {
  const TBuffer title = FrameBytes("TIT2", Text("Titel"), kSynchsafe);  // the same either way
  const TBuffer artist = FrameBytes("TPE1", Text("Sprecherin"), kSynchsafe);
  const TBuffer zeros(50, 0);
  // 128 bytes: 00 00 01 00 synchsafe, 256 plain. A plain walk from here
  // lands 128 bytes behind its end.
  const TBuffer longTitle = FrameBytes("TIT2", Text(std::string(127, 'T')), kSynchsafe);
  TBuffer picture = kLarge;
  picture[118] = 0;  // where that plain walk lands in the picture behind
  const struct {
    const char* what;
    uint8_t version;
    TBuffer body;
    bool swapped;
  } cases[] = {
      {"v4 synchsafe, padded", 4, title + FrameBytes("APIC", kLarge, kSynchsafe) + artist + zeros,
       false},
      {"v4 plain, to the end", 4, title + FrameBytes("APIC", kLarge, kPlain) + artist, true},
      {"v4 plain, padded", 4, title + FrameBytes("APIC", kLarge, kPlain) + artist + zeros, true},
      {"v4 synchsafe, last frame cut by 3 bytes, the plain walk lands on a zero in the picture", 4,
       Cut(longTitle + FrameBytes("APIC", picture, kSynchsafe) + artist, 3), false},
      // A zero byte followed by others is no padding.
      {"v4 synchsafe then bytes that are no frame; the plain walk ends on a zero byte", 4,
       longTitle + TBuffer(128, 0x89) + artist + Hex("00 01 02"), false},
      // The synchsafe walk keeps to IDs (a made-up one 172 bytes in) up to a
      // cut frame: a tag a few bytes short, even where the plain walk fits.
      {"v4 plain walk fits, the synchsafe one keeps to IDs up to a cut frame", 4,
       PlainFrameLandingOn(Raw("ABCD") + Hex("7F 7F 7F 7F 00 00")) + artist, false},
      {"v4 plain walk fits, but reads no more frames whole", 4, FrameBytes("PRIV", kLarge, kPlain),
       false},
      {"v3 plain, padded", 3, title + FrameBytes("APIC", kLarge, kPlain) + artist + zeros, false},
      {"v3 plain fits; a synchsafe walk would find more frames inside one", 3,
       PlainFrameLandingOn(Raw("ABCD") + Hex("00 00 00 00 00 00"), TBuffer(300, 0)), false},
      {"v3 synchsafe, to the end", 3, title + FrameBytes("APIC", kLarge, kSynchsafe) + artist,
       true},
      // The plain walk overshoots at the last frame: in version 3 just what
      // synchsafe sizes look like.
      {"v3 synchsafe, picture last, padded", 3,
       title + FrameBytes("APIC", kLarge, kSynchsafe) + zeros, true},
      {"v3 plain, last frame cut by 3 bytes", 3, Cut(title + FrameBytes("APIC", kLarge, kPlain), 3),
       false},
      {"v2", 2, Raw("TT2") + Hex("00 00 06") + Text("Titel") + zeros, false},
  };
  for (const auto& c : cases) {
    // From the body's position on, which stays where it was.
    platform::TMemoryStream body(Raw("xyz") + c.body);
    body.SetPosition(3);
    EXPECT_EQ(FrameSizesSwapped(body, c.version), c.swapped) << c.what;
    EXPECT_EQ(body.GetPosition(), 3) << c.what;
  }
}

TEST(FrameSizes, PaddingIsZerosToTheEnd) {
  const struct {
    const char* what;
    TBuffer bytes;
    int64_t from;
    bool padding;
  } cases[] = {
      {"nothing left", Hex("41 42"), 2, true},
      {"zeros", Hex("41 00 00 00"), 1, true},
      {"a byte before the zeros", Hex("41 00 00 00"), 0, false},
      {"a byte far behind the zeros", TBuffer(10000, 0) + Hex("01"), 0, false},
  };
  for (const auto& c : cases) {
    platform::TMemoryStream stream(c.bytes);
    stream.SetPosition(1);
    EXPECT_EQ(IsPadding(stream, c.from), c.padding) << c.what;
    EXPECT_EQ(stream.GetPosition(), 1) << c.what;
  }
}

}  // namespace
}  // namespace rillwerk

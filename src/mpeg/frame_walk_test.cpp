/*
 * Checks the verdict on whether an MPEG stream is complete, mostly on streams put together in
 * memory from frames, header frames, junk and tags. One table runs them through WalkFrames and
 * compares the verdict and the number of frames. Another asks VbrHeaderVouches and
 * IsCompleteMpegFile about the same bytes, since a header that does not vouch must lead to a walk
 * and not decide the answer. A counting stream bounds what the header's check may read, and
 * ffmpeg's output puts the same questions to a real encoder's files.
 */
#include "mpeg/frame_walk.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "helpers/audio_fixtures.h"
#include "helpers/counting_stream.h"
#include "helpers/files.h"
#include "helpers/mpeg_frames.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"
#include "helpers/trailing_tags.h"

namespace rillwerk {
namespace {

namespace tf = testframes;
using trailingtags::Ape;
using trailingtags::ID3v1;
using trailingtags::ID3v24WithFooter;
using trailingtags::Join;
using trailingtags::Lyrics3v1;
using trailingtags::Lyrics3v2;

// The 4 bytes of the frame header plus the 32 bytes of side information that MPEG-1 Layer III has
// in stereo.
constexpr size_t kXingOffset = 36;  // MPEG-1, stereo

// A tag of 10 + `body` bytes, the body all zeros. The size field holds seven bits per byte and
// only its two low bytes are filled, so `body` must stay below 16384: 300 becomes 2 and 44, as 2 *
// 128 + 44.
std::vector<uint8_t> ID3v2(size_t body) {
  std::vector<uint8_t> tag = {'I',
                              'D',
                              '3',
                              3,
                              0,
                              0,
                              0,
                              0,
                              static_cast<uint8_t>(body >> 7),
                              static_cast<uint8_t>(body & 0x7F)};
  tag.resize(10 + body, 0);
  return tag;
}

std::vector<uint8_t> Cbr(int count) {
  return tf::TBytes().Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, count).Get();
}

// `count` is what the header states and `frames` what really follows it, so a test can let the two
// disagree.
std::vector<uint8_t> WithInfo(uint32_t count, int frames, const char* tag = "Info") {
  return tf::TBytes()
      .XingFrame(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, kXingOffset, tag, 0x0F, count)
      .Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, frames)
      .Get();
}

TFrameWalk Walk(const std::vector<uint8_t>& bytes) {
  platform::TMemoryStream stream(bytes);
  return WalkFrames(stream);
}

TEST(FrameWalk, CompleteAndIncompleteStreams) {
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(b.size() - n);
    return b;
  };
  tf::THeaderBits vbrFrame = tf::Mpeg1Layer3_128k_44100();
  vbrFrame.bitrate = 5;  // 64 kbit/s, 208 bytes
  // The count of 4 leaves out the header's own frame: 1 + 2 + 1 frames follow it. The sizes change
  // on the way, so the walk must step by each header's own length.
  const std::vector<uint8_t> vbr =
      tf::TBytes()
          .XingFrame(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, kXingOffset, "Xing", 0x0F, 4)
          .Frame(vbrFrame, 208)
          .Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, 2)
          .Frame(vbrFrame, 208)
          .Get();
  // Flags 0x0E clear the lowest bit, the one that announces a frame count. The 9 passed here would
  // contradict the 6 frames if it were compared.
  const std::vector<uint8_t> noCount =
      tf::TBytes()
          .XingFrame(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, kXingOffset, "Xing", 0x0E, 9)
          .Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, 6)
          .Get();
  // HeaderFrameCount answers -1 for such a frame: the walk steps over it and compares no count, so
  // the frames behind it alone decide.
  auto vbri = [](int frames) {
    return tf::TBytes()
        .VbriFrame(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, 40)
        .Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, frames)
        .Get();
  };
  // SameStream compares the sample rate, so the walk stops at the sixth frame although it is valid
  // and whole.
  const std::vector<uint8_t> otherRate =
      tf::TBytes()
          .Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, 5)
          .Frames(tf::Mpeg1Layer3_128k_48000(), tf::kLen128k48000, 2)
          .Get();
  // The junk bytes cannot form a frame sync, which takes eleven set bits in a row. The three bytes
  // FF FB 90 do begin like a header, but HeaderAt needs four, so the walk stops there, in front of
  // the end of the audio.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool complete;
    // Checked for incomplete streams too, where it tells how far the walk came: eight frames less
    // one byte give 7.
    int32_t frames;
  } cases[] = {
      {"frames only", Cbr(8), true, 8},
      {"one frame", Cbr(1), true, 1},
      {"behind an ID3v2 tag, before an ID3v1 tag", Join({ID3v2(300), Cbr(8), ID3v1()}), true, 8},
      {"APE tag with header, then ID3v1", Join({Cbr(8), Ape(5000, true), ID3v1()}), true, 8},
      {"APE tag without header", Join({Cbr(8), Ape(40, false)}), true, 8},
      {"Lyrics3 v2, then ID3v1", Join({Cbr(8), Lyrics3v2(300), ID3v1()}), true, 8},
      {"APE tag, Lyrics3 v1, ID3v1", Join({Cbr(8), Ape(70, true), Lyrics3v1(90), ID3v1()}), true,
       8},
      {"ID3v2.4 tag with footer, then ID3v1", Join({Cbr(8), ID3v24WithFooter(900), ID3v1()}), true,
       8},
      {"Info count matches", WithInfo(6, 6), true, 6},
      {"Xing count matches, frames of two sizes", vbr, true, 4},
      {"junk in front of the first frame",
       Join({ID3v2(20), std::vector<uint8_t>(77, 0x11), Cbr(8)}), true, 8},
      {"last frame cut short", cut(Cbr(8), 1), false, 7},
      {"last frame cut short, ID3v1 behind", Join({cut(Cbr(8), 200), ID3v1()}), false, 7},
      {"last frame cut short, APE tag behind", Join({cut(Cbr(8), 3), Ape(10, true)}), false, 7},
      {"Info count larger", WithInfo(7, 6), false, 6},
      {"Info count smaller", WithInfo(5, 6), false, 6},
      // An encoder that had nothing to encode writes its Info frame alone.
      {"Info frame alone", WithInfo(0, 0), false, 0},
      {"Info frame alone, ID3v1 behind", Join({WithInfo(0, 0), ID3v1()}), false, 0},
      {"Info count 0, frames behind", WithInfo(0, 6), false, 6},
      {"Xing without a count, frames behind", noCount, true, 6},
      {"VBRI frame alone", vbri(0), false, 0},
      {"VBRI frame, frames behind", vbri(5), true, 5},
      {"junk between frames", Join({Cbr(4), std::vector<uint8_t>(10, 0), Cbr(4)}), false, 4},
      {"three bytes behind the last frame", Join({Cbr(8), {0xFF, 0xFB, 0x90}}), false, 8},
      {"sample rate changes", otherRate, false, 5},
      {"no frame at all", std::vector<uint8_t>(5000, 0x55), false, 0},
      {"only a tag", ID3v2(100), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TFrameWalk walk = Walk(c.bytes);
    EXPECT_EQ(walk.Complete(), c.complete);
    EXPECT_EQ(walk.frames, c.frames);
  }
}

TEST(FrameWalk, TellsWhereTheAudioLiesAndWhereTheWalkStopped) {
  // The tag takes 10 + 90 bytes, which puts the start of the audio at 100.
  const auto bytes = Join({ID3v2(90), Cbr(3), Ape(10, true), ID3v1()});
  TFrameWalk walk = Walk(bytes);
  EXPECT_EQ(walk.audioStart, 100);
  EXPECT_EQ(walk.firstFrame, 100);
  EXPECT_EQ(walk.audioEnd, 100 + 3 * tf::kLen128k44100);
  EXPECT_EQ(walk.walkedTo, walk.audioEnd);
  EXPECT_EQ(walk.headerFrames, -1);

  auto cut = Cbr(3);
  // The third frame now reaches 10 bytes past the end, so the walk stops at its start, behind two
  // whole frames.
  cut.resize(cut.size() - 10);
  walk = Walk(cut);
  EXPECT_EQ(walk.walkedTo, 2 * tf::kLen128k44100);
  EXPECT_EQ(Walk(WithInfo(6, 6)).headerFrames, 6);
  // A stated count of 0 must stay apart from -1, "no count": 0 is compared with the frames walked,
  // -1 is not.
  EXPECT_EQ(Walk(WithInfo(0, 6)).headerFrames, 0);
  EXPECT_EQ(Walk(Cbr(6)).headerFrames, -1);
}

// An Info header with a frame count and a byte count, over `frames` frames
// of audio; `bytes` 0: the stream's own count.
std::vector<uint8_t> Counted(uint32_t count, int frames, uint32_t bytes = 0,
                             uint32_t flags = 0x0F) {
  // The byte count includes the header's own frame, hence the + 1; VbrHeaderVouches compares it
  // with everything from the start of the audio to its end.
  const uint32_t own = static_cast<uint32_t>(tf::kLen128k44100 * (frames + 1));
  return tf::TBytes()
      .XingFrame(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, kXingOffset, "Info", flags, count,
                 bytes == 0 ? own : bytes)
      .Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, frames)
      .Get();
}

// Where the header's counts fit the file, its head and tail tell that it is
// complete; wherever they do not, or the frames at either end are not
// whole, the walk tells, and its answer holds.
TEST(FrameWalk, AHeaderThatCountsRightVouchesWithoutAWalk) {
  // Overwrites the whole last frame but keeps the length, so the header's counts still fit and
  // only the search for a frame ending at the end can refuse. A fill of 0xFF offers a frame sync
  // at every byte, but with reserved values in the fields behind it.
  auto last = [](std::vector<uint8_t> b, uint8_t value) {
    std::fill(b.end() - tf::kLen128k44100, b.end(), value);
    return b;
  };
  // Clears the second byte of that frame's header and with it the end of the sync. The index holds
  // only for a stream without a tag in front.
  auto second = [](std::vector<uint8_t> b) {
    b[tf::kLen128k44100 + 1] = 0x00;  // the frame behind the header's frame
    return b;
  };
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(b.size() - n);
    return b;
  };
  // Both wrong frame counts come with a right byte count, so the bounds on frame length must
  // refuse them. At 44100 Hz a frame takes 104 to 1045 bytes: 60 frames need at least 6240 and 2
  // hold at most 2090, while six frames of 128 kbit/s are about 2500. With a single frame of
  // audio, the frame behind the header's is also the one that ends the audio.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    // Where this is false and `complete` true, the answer comes from the walk.
    bool vouched;
    bool complete;
  } cases[] = {
      {"counts right", Counted(6, 6), true, true},
      {"behind an ID3v2 tag, tags behind",
       Join({ID3v2(300), Counted(6, 6), Ape(40, true), ID3v1()}), true, true},
      {"a single frame of audio", Counted(1, 1), true, true},
      {"byte count one short", Counted(6, 6, tf::kLen128k44100 * 7 - 1), false, true},
      {"no byte count", Counted(6, 6, 0, 0x01), false, true},
      {"cut short by a byte", cut(Counted(6, 6), 1), false, false},
      {"the last frame junk of its length", last(Counted(6, 6), 0x00), false, false},
      {"the last frame's header broken", last(Counted(6, 6), 0xFF), false, false},
      {"the frame behind the header's broken", second(Counted(6, 6)), false, false},
      {"a count the bytes cannot hold", Counted(60, 6), false, false},
      {"a count too small for the bytes", Counted(2, 6), false, false},
      {"junk in front of the first frame",
       Join({ID3v2(20), std::vector<uint8_t>(77, 0x11), Counted(6, 6)}), false, true},
      {"frames without a header", Cbr(8), false, true},
  };
  testhelpers::TTempFolder dir("sondrel-vouch");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TMemoryStream stream(c.bytes);
    EXPECT_EQ(VbrHeaderVouches(stream), c.vouched);
    testhelpers::WriteBytes(dir.File("a.mp3"), c.bytes);
    EXPECT_EQ(IsCompleteMpegFile(dir.File("a.mp3")), c.complete);
  }
}

// An output of half an hour is told complete by a few KB, not its 14 MB.
TEST(FrameWalk, TheHeadersCheckReadsTheHeadAndTheTailOnly) {
  const int frames = 4000;  // 1.7 MB
  // The audio starts at byte 3010, so the header's frame and the start of the next lie within the
  // first 4096 bytes. Four bytes from each of the 4001 frames would already be 16004, above the
  // 12288 allowed below.
  testhelpers::TCountingStream counted(Join({ID3v2(3000), Counted(frames, frames), ID3v1()}));
  // The same block size and number of blocks as in IsCompleteMpegFile; change them together, or
  // the limits no longer speak for it.
  platform::TBlockCache blocks(counted, 4096, 3);
  EXPECT_TRUE(VbrHeaderVouches(blocks));
  EXPECT_LE(counted.Bytes, 3u * 4096);
  EXPECT_LE(counted.Reads, 3);
}

// What an encoder leaves: complete as written, with its Info header counting
// the frames walked; incomplete when cut anywhere inside the audio.
TEST(FrameWalk, RealEncoderOutput) {
  SKIP_WITHOUT_TOOL("ffmpeg");
  testhelpers::TTempFolder dir("sondrel-walk");
  const std::string path = testhelpers::EncodeWithFfmpeg(
      dir.File("a.mp3"), {44100, 2, 2.0}, {"-b:a", "128k", "-c:a", "libmp3lame", "-f", "mp3"});
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(IsCompleteMpegFile(path));
  const std::vector<uint8_t> whole = testhelpers::ReadBytes(path);
  const TFrameWalk walk = Walk(whole);
  // Keeps the comparison below from passing on 0 == 0.
  EXPECT_GT(walk.headerFrames, 50);
  EXPECT_EQ(walk.frames, walk.headerFrames);

  // Each cut makes the audio shorter than the header's byte count, so a walk decides. Even a cut
  // right between two frames would fail there, by the frame count.
  for (size_t keep : {whole.size() - 1, whole.size() - 300, whole.size() / 2 + 7}) {
    std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
    testhelpers::WriteBytes(dir.File("cut.mp3"), part);
    EXPECT_FALSE(IsCompleteMpegFile(dir.File("cut.mp3"))) << keep;
  }
  // The error from opening the file is caught and becomes false.
  EXPECT_FALSE(IsCompleteMpegFile(dir.File("missing.mp3")));
}

// Given nothing to encode, ffmpeg ends with 0 and leaves its Info frame
// alone: that is no stream.
TEST(FrameWalk, RealEncoderOutputWithoutAudio) {
  SKIP_WITHOUT_TOOL("ffmpeg");
  testhelpers::TTempFolder dir("sondrel-walk-empty");
  const std::string path =
      testhelpers::EncodeWithFfmpeg(dir.File("empty.mp3"), {44100, 2, 1.0},
                                    {"-t", "0", "-b:a", "128k", "-c:a", "libmp3lame", "-f", "mp3"});
  ASSERT_FALSE(path.empty());
  const TFrameWalk walk = Walk(testhelpers::ReadBytes(path));
  // The header's frame is itself a valid first frame, so finding one does not make a stream;
  // Complete also asks for frames > 0.
  EXPECT_EQ(walk.firstFrame, walk.audioStart);
  EXPECT_EQ(walk.frames, 0);
  EXPECT_FALSE(IsCompleteMpegFile(path));
}

}  // namespace
}  // namespace rillwerk

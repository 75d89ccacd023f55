/*
 * Builds MPEG streams in memory out of synthetic frames, tags and junk, and checks what WalkFrames
 * makes of them. The helpers return plain byte vectors, which Join puts together in file order and
 * Walk turns into a stream, so a case reads like the layout of a file. Completeness and frame
 * counts are tested first, then the positions the walk reports, and last a real encoder's file, on
 * which IsCompleteMpegFile is tried as well.
 */
#include "mpeg/frame_walk.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "helpers/audio_fixtures.h"
#include "helpers/files.h"
#include "helpers/mpeg_frames.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"

namespace rillwerk {
namespace {

namespace tf = testframes;

// Four header bytes and 32 bytes of side information come before the Xing/Info tag in such a
// frame; at another offset the probe would not find it.
constexpr size_t kXingOffset = 36;  // MPEG-1, stereo

// The size field counts the body without the ten header bytes, seven bits to a byte: 300 is stored
// as 2 and 44 (2 * 128 + 44), and the tag takes up 310 bytes. Only the two low bytes are filled,
// so body must stay below 16384.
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

std::vector<uint8_t> ID3v1() {
  std::vector<uint8_t> tag(128, 'x');
  tag[0] = 'T';
  tag[1] = 'A';
  tag[2] = 'G';
  return tag;
}

// An APEv2 tag of `items` bytes of items, with or without its header.
std::vector<uint8_t> Ape(size_t items, bool header) {
  // Makes the header or the footer, which differ in one flag bit only. The size in both leaves out
  // the header: Ape(5000, true) stores 5032 but is 5064 bytes long, so the walk has to add 32 for
  // a tag with a header.
  auto block = [&](bool isHeader) {
    std::vector<uint8_t> b = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X', 0xD0, 0x07, 0, 0};
    const uint32_t size = static_cast<uint32_t>(items + 32);
    const uint32_t flags = (header ? 0x80000000u : 0) | (isHeader ? 0x20000000u : 0);
    for (uint32_t v : {size, 1u, flags}) {
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    b.resize(32, 0);
    return b;
  };
  std::vector<uint8_t> tag;
  if (header) tag = block(true);
  tag.resize(tag.size() + items, 'i');
  const auto footer = block(false);
  tag.insert(tag.end(), footer.begin(), footer.end());
  return tag;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<uint8_t> Cbr(int count) {
  return tf::TBytes().Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, count).Get();
}

// The announced count and the number of frames that follow are separate, so that a case can make
// them disagree. The Info frame itself belongs to neither.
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
  // One short frame, two long and one short make the four that the header announces. The walk
  // compares version, layer and sample rate but not bitrate, so the change of size does not end
  // it.
  const std::vector<uint8_t> vbr =
      tf::TBytes()
          .XingFrame(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, kXingOffset, "Xing", 0x0F, 4)
          .Frame(vbrFrame, 208)
          .Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, 2)
          .Frame(vbrFrame, 208)
          .Get();
  const std::vector<uint8_t> otherRate =
      tf::TBytes()
          .Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, 5)
          .Frames(tf::Mpeg1Layer3_128k_48000(), tf::kLen128k48000, 2)
          .Get();
  // Frames before a break still count: with one byte missing, the eighth frame of Cbr(8) would end
  // past the audio, so seven remain. Three stray bytes are too few for a header, so all eight
  // frames count but the walk ends short of audioEnd.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool complete;
    int32_t frames;
  } cases[] = {
      {"frames only", Cbr(8), true, 8},
      {"one frame", Cbr(1), true, 1},
      {"behind an ID3v2 tag, before an ID3v1 tag", Join({ID3v2(300), Cbr(8), ID3v1()}), true, 8},
      {"APE tag with header, then ID3v1", Join({Cbr(8), Ape(5000, true), ID3v1()}), true, 8},
      {"APE tag without header", Join({Cbr(8), Ape(40, false)}), true, 8},
      {"Info count matches", WithInfo(6, 6), true, 6},
      {"Xing count matches, frames of two sizes", vbr, true, 4},
      {"junk in front of the first frame",
       Join({ID3v2(20), std::vector<uint8_t>(77, 0x11), Cbr(8)}), true, 8},
      {"last frame cut short", cut(Cbr(8), 1), false, 7},
      {"last frame cut short, ID3v1 behind", Join({cut(Cbr(8), 200), ID3v1()}), false, 7},
      {"last frame cut short, APE tag behind", Join({cut(Cbr(8), 3), Ape(10, true)}), false, 7},
      {"Info count larger", WithInfo(7, 6), false, 6},
      {"Info count smaller", WithInfo(5, 6), false, 6},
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
  // The ID3v2 tag is 10 + 90 bytes, so the audio starts at 100; the 74 bytes of the APE tag and
  // the 128 of the ID3v1 tag lie behind audioEnd.
  const auto bytes = Join({ID3v2(90), Cbr(3), Ape(10, true), ID3v1()});
  TFrameWalk walk = Walk(bytes);
  EXPECT_EQ(walk.audioStart, 100);
  EXPECT_EQ(walk.firstFrame, 100);
  EXPECT_EQ(walk.audioEnd, 100 + 3 * tf::kLen128k44100);
  EXPECT_EQ(walk.walkedTo, walk.audioEnd);
  EXPECT_EQ(walk.headerFrames, -1);

  auto cut = Cbr(3);
  cut.resize(cut.size() - 10);
  walk = Walk(cut);
  // The third frame lacks ten bytes, so the walk stays at its start instead of stepping to the end
  // of the audio.
  EXPECT_EQ(walk.walkedTo, 2 * tf::kLen128k44100);
  EXPECT_EQ(Walk(WithInfo(6, 6)).headerFrames, 6);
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
  EXPECT_GT(walk.headerFrames, 50);
  EXPECT_EQ(walk.frames, walk.headerFrames);

  // A cut that happened to fall between two frames would still be noticed, since the Info header
  // would then announce more frames than were walked.
  for (size_t keep : {whole.size() - 1, whole.size() - 300, whole.size() / 2 + 7}) {
    std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
    testhelpers::WriteBytes(dir.File("cut.mp3"), part);
    EXPECT_FALSE(IsCompleteMpegFile(dir.File("cut.mp3"))) << keep;
  }
  EXPECT_FALSE(IsCompleteMpegFile(dir.File("missing.mp3")));
}

}  // namespace
}  // namespace rillwerk

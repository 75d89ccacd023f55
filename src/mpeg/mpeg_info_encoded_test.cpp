// TMpegInfo on files made by real encoders, checked against what the encoder
// was told and against the frame layout read here on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "helpers/audio_fixtures.h"
#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"
#include "id3/id3v1_tag.h"
#include "mpeg/frame_walk.h"
#include "mpeg/mpeg_info.h"
#include "platform/places.h"

using namespace rillwerk;
using namespace testhelpers;

namespace {

// ---- A reading of the first frame that shares nothing with the code under test ----

struct TOwnReading {
  // With no ID3v2 tag in front this is 0. AverageBitrate adds framelength to it to find where the
  // counted audio begins.
  size_t first = 0;  // position of the first frame header
  int version = 0;   // 1, 2, 3 (2.5)
  int layer = 0;
  int samplerate = 0;
  // The two header bits as they stand: 0 stereo, 1 joint stereo, 2 dual channel, 3 mono. Mono also
  // moves the place where the tag is looked for.
  int mode = 0;
  // Whole frame in bytes, header and padding byte included, so first + framelength is the position
  // of the next header.
  size_t framelength = 0;
  std::string tag;  // "Xing", "Info" or ""
  // The count field means something only when this is true, so the tests assert it before they use
  // count.
  bool hasCount = false;
  uint32_t count = 0;
};

// Skips an ID3v2 tag; the encoders put the audio right behind it.
size_t AudioStart(const std::vector<uint8_t>& d) {
  // An ID3v2 header is ten bytes long. Shorter data, or data without the mark, is taken to start
  // with audio at 0.
  if (d.size() < 10 || std::memcmp(d.data(), "ID3", 3) != 0) return 0;
  // The four size bytes carry seven bits each, hence shifts by 7 rather than 8: bytes 0, 0, 2, 1
  // give 2 * 128 + 1 = 257.
  size_t size = (size_t{d[6]} << 21) | (size_t{d[7]} << 14) | (size_t{d[8]} << 7) | d[9];
  // The stored size leaves out the ten header bytes, and flag bit 0x10 announces a footer of ten
  // more. A size of 257 puts the audio at 267, or at 277 with a footer.
  return 10 + size + ((d[5] & 0x10) ? 10 : 0);
}

// Big-endian read. The bytes are widened to uint32_t before the shift, because a plain byte would
// be promoted to int and a value from 0x80 up would reach the sign bit when shifted by 24.
uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Decodes the header with its own tables instead of DecodeHeader, so a mistake in the reader can't
// hide by being repeated here. It handles layers II and III only, and relies on the encoder
// writing a bit rate index of at most 14 and a sample rate index of at most 2, since the tables
// end there. Failed expectations are recorded without stopping, which is why the bounds are tested
// again with plain ifs.
TOwnReading ReadFirstFrame(const std::vector<uint8_t>& d) {
  static const int kL3v1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int kL2v1[] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
  static const int kLsf[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static const int kRates[3][3] = {
      {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
  TOwnReading r;
  r.first = AudioStart(d);
  EXPECT_LT(r.first + 4, d.size());
  // EXPECT_LT above only records a failure. This return keeps the header bytes from being read
  // past the end and leaves the other fields at their zero defaults.
  if (r.first + 4 >= d.size()) return r;
  const uint8_t* h = d.data() + r.first;
  EXPECT_EQ(0xFF, h[0]);
  EXPECT_GE(h[1], 0xE0);
  // The version bits are 3 for MPEG-1 and 2 for MPEG-2. What remains becomes 3, the number used
  // here for MPEG 2.5.
  int v = (h[1] >> 3) & 3;
  r.version = v == 3 ? 1 : v == 2 ? 2 : 3;
  // The layer bits count backwards: 1 means layer III (4 - 1 = 3) and 2 means layer II (4 - 2 =
  // 2).
  r.layer = 4 - ((h[1] >> 1) & 3);
  // MPEG-1 has a separate bit rate table for layers II and III, while the lower sample rate
  // versions share one for both. The index is the high half of the third header byte.
  int bitrate = r.version == 1 ? (r.layer == 2 ? kL2v1 : kL3v1)[h[2] >> 4] : kLsf[h[2] >> 4];
  r.samplerate = kRates[r.version - 1][(h[2] >> 2) & 3];
  r.mode = h[3] >> 6;
  // Samples per frame divided by 8 bits: 1152 / 8 = 144, or 576 / 8 = 72 for layer III at the
  // lower sample rates. Layer II keeps 1152 samples in all versions.
  int perByte = (r.version == 1 || r.layer == 2) ? 144 : 72;
  // Multiplying before dividing leaves a single truncation, as the format wants: 144 * 1000 * 128
  // / 44100 = 417.9 gives 417 bytes, and a set padding bit makes it 418.
  r.framelength = perByte * 1000 * bitrate / r.samplerate + ((h[2] >> 1) & 1);
  // The next frame must start right behind this one.
  EXPECT_LT(r.first + r.framelength + 1, d.size());
  // Repeats the expectation above as a condition, so that a truncated file fails the test without
  // reading outside the vector.
  if (r.first + r.framelength + 1 < d.size()) {
    EXPECT_EQ(0xFF, d[r.first + r.framelength]);
  }
  // The tag follows the four header bytes and the layer III side information, whose size depends
  // on version and channels: 4 + 32 = 36 for MPEG-1 stereo, 4 + 17 = 21 for MPEG-1 mono or lower
  // rate stereo, 4 + 9 = 13 for lower rate mono.
  size_t offset = r.version == 1 ? (r.mode == 3 ? 21 : 36) : (r.mode == 3 ? 13 : 21);
  const uint8_t* x = h + offset;
  // Twelve bytes cover the tag name, the flags and the count, four each. The length test has to
  // come first, as memcmp would otherwise read beyond short data.
  if (r.first + offset + 12 <= d.size() &&
      (std::memcmp(x, "Xing", 4) == 0 || std::memcmp(x, "Info", 4) == 0)) {
    r.tag.assign(reinterpret_cast<const char*>(x), 4);
    // The flags are a big-endian word at x + 4, so bit 0, which says that a frame count follows,
    // sits in its last byte.
    r.hasCount = (x[7] & 1) != 0;
    // Read whether or not the flag is set. Without the flag these bytes belong to something else,
    // and hasCount tells the caller to ignore them.
    r.count = Be32(x + 8);
  }
  return r;
}

// ---- Constant bit rate ----

enum class TTag { None, Info };

// One encoder run and what the reader must report for it. The bit rate is in kbit/s as given to
// the encoder, and mode is that of the first frame, which can differ from the audio frames behind
// it.
struct TCbrCase {
  const char* name;
  const char* tool;
  TSoundSpec sound;
  std::vector<std::string> args;
  int version, layer, bitrate, mode;
  TTag tag;
};

// Found by googletest through the argument's type, so a failure message shows the case name
// instead of a dump of the struct's bytes.
void PrintTo(const TCbrCase& c, std::ostream* os) { *os << c.name; }

// Fields not set here keep the defaults of TSoundSpec. Noise builds on this and overrides two
// more.
TSoundSpec Sound(int samplerate, int channels) {
  TSoundSpec s;
  s.samplerate = samplerate;
  s.channels = channels;
  return s;
}

// ffmpeg marks its Info/Xing frame as plain stereo even when the audio frames
// are joint stereo; the reader reports the first frame.
// clang-format off
const TCbrCase kCbrCases[] = {
    {"ffmpeg_mpeg1_joint_info", "ffmpeg", Sound(44100, 2), {"-c:a", "libmp3lame", "-b:a", "128k"}, 1, 3, 128, 0, TTag::Info},
    {"ffmpeg_mpeg1_stereo_plain", "ffmpeg", Sound(48000, 2),
     {"-c:a", "libmp3lame", "-b:a", "160k", "-joint_stereo", "0", "-write_xing", "0"}, 1, 3, 160, 0, TTag::None},
    {"ffmpeg_mpeg2_mono_info", "ffmpeg", Sound(16000, 1), {"-c:a", "libmp3lame", "-b:a", "32k"}, 2, 3, 32, 3, TTag::Info},
    {"ffmpeg_mpeg25_joint_plain", "ffmpeg", Sound(11025, 2), {"-c:a", "libmp3lame", "-b:a", "32k", "-write_xing", "0"}, 3, 3, 32, 1, TTag::None},
    {"lame_mpeg1_mono_info", "lame", Sound(32000, 1), {"-b", "64", "-m", "m", "--resample", "32"}, 1, 3, 64, 3, TTag::Info},
    {"lame_mpeg1_stereo_plain", "lame", Sound(44100, 2), {"-b", "192", "-m", "s", "-t", "--resample", "44.1"}, 1, 3, 192, 0, TTag::None},
    {"lame_mpeg2_joint_info", "lame", Sound(22050, 2), {"-b", "64", "-m", "j", "--resample", "22.05"}, 2, 3, 64, 1, TTag::Info},
    {"lame_mpeg2_mono_plain", "lame", Sound(24000, 1), {"-b", "48", "-m", "m", "-t", "--resample", "24"}, 2, 3, 48, 3, TTag::None},
    {"lame_mpeg25_stereo_info", "lame", Sound(12000, 2), {"-b", "64", "-m", "s", "--resample", "12"}, 3, 3, 64, 0, TTag::Info},
    {"lame_mpeg25_mono_plain", "lame", Sound(8000, 1), {"-b", "16", "-m", "m", "-t", "--resample", "8"}, 3, 3, 16, 3, TTag::None},
    {"ffmpeg_mp2_mpeg1_stereo", "ffmpeg", Sound(44100, 2), {"-c:a", "mp2", "-b:a", "192k"}, 1, 2, 192, 0, TTag::None},
    {"ffmpeg_mp2_mpeg2_mono", "ffmpeg", Sound(22050, 1), {"-c:a", "mp2", "-b:a", "64k"}, 2, 2, 64, 3, TTag::None},
    {"twolame_mpeg1_dual", "twolame", Sound(48000, 2), {"-b", "256", "-m", "d"}, 1, 2, 256, 2, TTag::None},
    {"twolame_mpeg2_mono", "twolame", Sound(16000, 1), {"-b", "32", "-m", "m"}, 2, 2, 32, 3, TTag::None},
};
// clang-format on

std::string Encode(const char* tool, const std::string& path, const TSoundSpec& sound,
                   const std::vector<std::string>& args) {
  // Any tool name other than the two tested here goes to ffmpeg, so a misspelt name in a table
  // would run ffmpeg with foreign arguments. The callers treat an empty path as a failed encoder
  // run.
  if (std::strcmp(tool, "lame") == 0) return EncodeWithLame(path, sound, args);
  if (std::strcmp(tool, "twolame") == 0) return EncodeWithTwolame(path, sound, args);
  return EncodeWithFfmpeg(path, sound, args);
}

// The average the reader must give for a file whose first frame counts the frames.
uint16_t AverageBitrate(const TOwnReading& r, int64_t fileSize) {
  // The frame with the tag holds no counted audio, so its bytes are left out, just as TryCandidate
  // passes size - p - l1 to ComputeVbr.
  long double audio =
      static_cast<long double>(fileSize - static_cast<int64_t>(r.first + r.framelength));
  // Fits layer III only, the one layer for which the tables expect a tag. Bytes per frame times
  // the sample rate, divided by 144 or 72, gives bit/s; the division by 1000 below turns that into
  // kbit/s.
  long double perFrame = static_cast<long double>(r.count) * (r.version == 1 ? 144 : 72);
  // nearbyint rounds ties to the even neighbour under the default rounding mode, the same rule
  // ComputeVbr follows. std::round would differ at exact halves such as 100.5.
  long double value =
      std::nearbyint(static_cast<long double>(r.samplerate) / 1000 * audio / perFrame);
  // The step through int64_t makes a large average keep its low 16 bits. Converting a floating
  // value that doesn't fit straight to uint16_t is undefined.
  return static_cast<uint16_t>(static_cast<int64_t>(value));
}

class EncodedCbr : public testing::TestWithParam<TCbrCase> {};

TEST_P(EncodedCbr, MatchesWhatTheEncoderWasTold) {
  const TCbrCase& c = GetParam();
  SKIP_WITHOUT_TOOL(c.tool);
  if (std::strcmp(c.tool, "ffmpeg") != 0) SKIP_WITHOUT_TOOL("ffmpeg");  // makes the wave
  TTempFolder folder("mpeg_cbr");
  const char* extension = c.layer == 2 ? ".mp2" : ".mp3";
  std::string path = Encode(c.tool, folder.File(std::string(c.name) + extension), c.sound, c.args);
  ASSERT_FALSE(path.empty()) << "encoder failed";
  const std::vector<uint8_t> bytes = ReadBytes(path);
  const int64_t size = static_cast<int64_t>(bytes.size());
  const TOwnReading own = ReadFirstFrame(bytes);

  TMpegInfo info;
  ASSERT_EQ(MP3ERR_None, info.LoadFromFile(path));
  EXPECT_TRUE(info.Valid());
  EXPECT_EQ(size, info.Filesize());
  EXPECT_EQ(static_cast<int64_t>(own.first), info.FirstHeaderPosition());
  EXPECT_EQ(c.version, info.Version());
  EXPECT_EQ(c.layer, info.Layer());
  EXPECT_EQ(c.sound.samplerate, info.Samplerate());
  EXPECT_EQ(c.mode, info.Channelmode());
  EXPECT_FALSE(info.Vbr());
  if (c.tag == TTag::Info) {
    // A constant rate: that of the frames, over the audio behind the Info frame.
    ASSERT_EQ("Info", own.tag);
    ASSERT_TRUE(own.hasCount);
    EXPECT_EQ(c.bitrate, info.Bitrate());
    EXPECT_EQ(static_cast<int32_t>(own.count), info.Frames());
    const int64_t audio = size - static_cast<int64_t>(own.first + own.framelength);
    EXPECT_EQ(audio * 8 / (c.bitrate * 1000), info.Duration());
  } else {
    ASSERT_EQ("", own.tag);
    EXPECT_EQ(c.bitrate, info.Bitrate());
    const int64_t audio = size - static_cast<int64_t>(own.first);
    EXPECT_EQ(audio / static_cast<int64_t>(own.framelength), info.Frames());
    EXPECT_EQ(audio * 8 / (c.bitrate * 1000), info.Duration());
  }
  // A constant-rate stream averages to its own rate, within one kbit/s of rounding.
  EXPECT_NEAR(c.bitrate, info.Bitrate(), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, EncodedCbr, testing::ValuesIn(kCbrCases),
                         [](const testing::TestParamInfo<TCbrCase>& i) {
                           return std::string(i.param.name);
                         });

// ---- Variable bit rate (Xing) ----

struct TVbrCase {
  const char* name;
  const char* tool;
  TSoundSpec sound;
  std::vector<std::string> args;
  // There is no layer field because the cases are all layer III; the test expects 3 directly.
  int version, mode;
};

void PrintTo(const TVbrCase& c, std::ostream* os) { *os << c.name; }

// The length is set here because EncodedVbr compares the reported duration with it.
TSoundSpec Noise(int samplerate, int channels) {
  TSoundSpec s = Sound(samplerate, channels);
  s.sound = TSound::Noise;
  s.seconds = 5;
  return s;
}

// clang-format off
const TVbrCase kVbrCases[] = {
    {"lame_v2_mpeg1_joint", "lame", Noise(44100, 2), {"-V", "2", "-m", "j", "--resample", "44.1"}, 1, 1},
    {"lame_v5_mpeg2_mono", "lame", Noise(22050, 1), {"-V", "5", "-m", "m", "--resample", "22.05"}, 2, 3},
    {"lame_v4_mpeg25_stereo", "lame", Noise(11025, 2), {"-V", "4", "-m", "s", "--resample", "11.025"}, 3, 0},
    {"ffmpeg_q4_mpeg1_xing_frame_stereo", "ffmpeg", Noise(48000, 2), {"-c:a", "libmp3lame", "-q:a", "4"}, 1, 0},
};
// clang-format on

class EncodedVbr : public testing::TestWithParam<TVbrCase> {};

// Follows the frame count path from start to end: rate, count and duration must come from the Xing
// tag. The bit rate in the first header plays no part in the expected values.
TEST_P(EncodedVbr, AverageFromTheXingCount) {
  const TVbrCase& c = GetParam();
  SKIP_WITHOUT_TOOL(c.tool);
  if (std::strcmp(c.tool, "ffmpeg") != 0) SKIP_WITHOUT_TOOL("ffmpeg");
  TTempFolder folder("mpeg_vbr");
  std::string path = Encode(c.tool, folder.File(std::string(c.name) + ".mp3"), c.sound, c.args);
  ASSERT_FALSE(path.empty()) << "encoder failed";
  const std::vector<uint8_t> bytes = ReadBytes(path);
  const int64_t size = static_cast<int64_t>(bytes.size());
  const TOwnReading own = ReadFirstFrame(bytes);
  ASSERT_EQ("Xing", own.tag);
  ASSERT_TRUE(own.hasCount);
  // AverageBitrate divides by the count, and ComputeVbr refuses a count of 0, so nothing below
  // would make sense without this.
  ASSERT_GT(own.count, 0u);

  TMpegInfo info;
  ASSERT_EQ(MP3ERR_None, info.LoadFromFile(path));
  EXPECT_TRUE(info.Vbr());
  EXPECT_EQ(static_cast<int64_t>(own.first), info.FirstHeaderPosition());
  EXPECT_EQ(c.version, info.Version());
  EXPECT_EQ(3, info.Layer());
  EXPECT_EQ(c.sound.samplerate, info.Samplerate());
  EXPECT_EQ(c.mode, info.Channelmode());
  EXPECT_EQ(static_cast<int32_t>(own.count), info.Frames());
  const uint16_t average = AverageBitrate(own, size);
  EXPECT_EQ(average, info.Bitrate());
  const int64_t audio = size - static_cast<int64_t>(own.first + own.framelength);
  // The duration is derived from the already rounded average, as ComputeVbr does with its stored
  // bit rate. Using the exact average here could land on another second near a half.
  EXPECT_EQ(static_cast<int32_t>(
                std::nearbyint(static_cast<long double>(audio) * 8 / (average * 1000.0L))),
            info.Duration());
  // The encoder's own stated length, in whole seconds.
  EXPECT_NEAR(c.sound.seconds, info.Duration(), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, EncodedVbr, testing::ValuesIn(kVbrCases),
                         [](const testing::TestParamInfo<TVbrCase>& i) {
                           return std::string(i.param.name);
                         });

// ---- Tags behind the audio, and files cut short ----

// What a tagger leaves behind the audio: an APEv2 tag with a cover picture
// (mutagen), an ID3v1 tag (as the conversion carries it to its copy).
bool AddApeCover(const std::string& path, size_t pictureBytes) {
  return RunPython(
             "import sys\n"
             "from mutagen.apev2 import APEv2, APEValue, BINARY\n"
             "t = APEv2()\n"
             "t['Title'] = 'Titel'\n"
             "t['Cover Art (Front)'] = APEValue(b'cover.jpg\\x00' + bytes(int(sys.argv[2])), "
             "BINARY)\n"
             "t.save(sys.argv[1])\n",
             {path, std::to_string(pictureBytes)})
             .status == 0;
}

bool AddID3v1(const std::string& path) {
  TID3v1Tag tag;
  tag.SetTitle("Titel");
  return tag.WriteToFile(path) == MP3ERR_None;
}

// A tag added behind the audio, or the file cut to `cutTo` bytes.
struct TAltered {
  const char* what;
  std::function<bool(const std::string&)> tag;
  uintmax_t cutTo;
};

const TAltered kAltered[] = {
    {"APEv2 with a 60 KiB cover", [](const std::string& p) { return AddApeCover(p, 60 * 1024); },
     0},
    {"ID3v1", AddID3v1, 0},
    {"APEv2, then ID3v1", [](const std::string& p) { return AddApeCover(p, 2000) && AddID3v1(p); },
     0},
    {"cut to 20,000 bytes", nullptr, 20000},
    {"cut to 3,000 bytes", nullptr, 3000},
};

// A copy of `whole` altered so; "" when the file is too short for the cut.
std::string Altered(const std::string& whole, const TAltered& a, const std::string& to) {
  namespace fs = std::filesystem;
  if (a.cutTo >= fs::file_size(whole)) return {};
  fs::copy_file(whole, to, fs::copy_options::overwrite_existing);
  if (a.cutTo > 0) fs::resize_file(to, a.cutTo);
  return !a.tag || a.tag(to) ? to : std::string();
}

// An Info frame marks a constant rate: a file reads its frames' rate, and
// the playing time of the audio it holds, whatever follows the audio or is
// missing of it. Short copies are no different (about 1 s: the conversion's
// copy of a short file, with the ID3v1 tag it carries).
TEST(EncodedAltered, InfoStreamKeepsItsRate) {
  SKIP_WITHOUT_TOOL("ffmpeg");
  TTempFolder folder("mpeg_info_altered");
  for (double seconds : {4.0, 1.0}) {
    TSoundSpec sound = Sound(44100, 2);
    sound.seconds = seconds;
    const std::string whole =
        EncodeWithFfmpeg(folder.File("whole.mp3"), sound, {"-c:a", "libmp3lame", "-b:a", "128k"});
    ASSERT_FALSE(whole.empty());
    const TOwnReading own = ReadFirstFrame(ReadBytes(whole));
    ASSERT_EQ("Info", own.tag);
    TMpegInfo plain;
    ASSERT_EQ(MP3ERR_None, plain.LoadFromFile(whole));
    ASSERT_EQ(128, plain.Bitrate());
    for (const TAltered& a : kAltered) {
      SCOPED_TRACE(std::to_string(seconds) + " s, " + a.what);
      const std::string path = Altered(whole, a, folder.File("altered.mp3"));
      if (path.empty()) continue;
      TMpegInfo info;
      ASSERT_EQ(MP3ERR_None, info.LoadFromFile(path));
      EXPECT_EQ(static_cast<int64_t>(own.first), info.FirstHeaderPosition());
      EXPECT_EQ(128, info.Bitrate());
      EXPECT_FALSE(info.Vbr());
      if (a.cutTo == 0) {
        EXPECT_EQ(plain.Duration(), info.Duration());
        EXPECT_EQ(plain.Frames(), info.Frames());
        continue;
      }
      const int64_t audio = static_cast<int64_t>(a.cutTo - own.first - own.framelength);
      EXPECT_EQ(audio * 8 / 128000, info.Duration());
      EXPECT_EQ(audio / static_cast<int64_t>(own.framelength), info.Frames());
    }
  }
}

// A Xing frame: the average over the audio the file holds, the same with a
// tag behind it; of a file cut short, the average and the playing time of the
// frames that are there, as a walk over them counts them.
TEST(EncodedAltered, XingStreamKeepsItsAverage) {
  SKIP_WITHOUT_TOOL("ffmpeg");
  TTempFolder folder("mpeg_xing_altered");
  const std::string whole = EncodeWithFfmpeg(folder.File("whole.mp3"), Noise(44100, 2),
                                             {"-c:a", "libmp3lame", "-q:a", "4"});
  ASSERT_FALSE(whole.empty());
  ASSERT_EQ("Xing", ReadFirstFrame(ReadBytes(whole)).tag);
  TMpegInfo plain;
  ASSERT_EQ(MP3ERR_None, plain.LoadFromFile(whole));
  ASSERT_TRUE(plain.Vbr());
  const TAltered altered[] = {kAltered[0],
                              kAltered[1],
                              kAltered[2],
                              {"cut in half", nullptr, std::filesystem::file_size(whole) / 2}};
  for (const TAltered& a : altered) {
    SCOPED_TRACE(a.what);
    const std::string path = Altered(whole, a, folder.File("altered.mp3"));
    ASSERT_FALSE(path.empty());
    TMpegInfo info;
    ASSERT_EQ(MP3ERR_None, info.LoadFromFile(path));
    EXPECT_TRUE(info.Vbr());
    if (a.cutTo == 0) {
      EXPECT_EQ(plain.Bitrate(), info.Bitrate());
      EXPECT_EQ(plain.Duration(), info.Duration());
      EXPECT_EQ(plain.Frames(), info.Frames());
      continue;
    }
    platform::TFileStream cut(path, platform::TFileMode::fmOpenRead);
    EXPECT_EQ(WalkFrames(cut).frames, info.Frames());
    // Noise: the first half has about the average of the whole.
    EXPECT_NEAR(plain.Bitrate(), info.Bitrate(), plain.Bitrate() * 0.05);
    EXPECT_NEAR(plain.Duration() / 2.0, info.Duration(), 1);
  }
}

// ---- LoadFromFile failures ----

TEST(MpegInfoFile, MissingFolderAndEmptyFile) {
  TTempFolder folder("mpeg_file");
  TMpegInfo info;
  EXPECT_EQ(MP3ERR_NoFile, info.LoadFromFile(folder.File("missing.mp3")));
  // A folder is not a file.
  EXPECT_EQ(MP3ERR_NoFile, info.LoadFromFile(folder.Path()));
  // Opening for output creates the file, and closing it at once leaves it with no bytes.
  std::ofstream(folder.File("empty.mp3")).close();
  // The file exists and opens, so this result comes from the search: with size 0 the last
  // candidate position is -4 and the loop never runs.
  EXPECT_EQ(MPEGERR_NoFrame, info.LoadFromFile(folder.File("empty.mp3")));
  EXPECT_FALSE(info.Valid());
  EXPECT_EQ(0, info.Filesize());
}

// A named pipe is no file to read: opening it must not wait for a writer.
TEST(MpegInfoFile, NamedPipeIsOpenErrorWithoutWaiting) {
  SKIP_WITHOUT_TOOL("mkfifo");
  TTempFolder folder("mpeg_fifo");
  const std::string path = folder.File("pipe.mp3");
  ASSERT_EQ(0, RunTool({"mkfifo", path}).status);
  TMpegInfo info;
  // FOpenR and not NoFile shows that the pipe passed the existence test and that opening or
  // reading it raised. If the open waited for a writer, the test would hang here, as nobody writes
  // to the pipe.
  EXPECT_EQ(MP3ERR_FOpenR, info.LoadFromFile(path));
}

// Carries the path of the locked file from UnreadableFileIsOpenError to the child process, where
// the disabled test reads it back.
constexpr const char* kProbeVariable = "SONDREL_MPEG_PROBE_FILE";

// Run by UnreadableFileIsOpenError in a process of its own, as an unprivileged user.
TEST(MpegInfoFile, DISABLED_LoadAsUnprivilegedUser) {
  // Null unless the parent test set the variable, so running this test by hand without it fails at
  // the assertion below.
  const char* path = std::getenv(kProbeVariable);
  ASSERT_NE(nullptr, path);
  TMpegInfo info;
  EXPECT_EQ(MP3ERR_FOpenR, info.LoadFromFile(path));
}

// Takes one of two routes, depending on whether the permission bits bind the current user. Either
// way a file that exists but can't be opened has to give MP3ERR_FOpenR.
TEST(MpegInfoFile, UnreadableFileIsOpenError) {
  SKIP_WITHOUT_TOOL("ffmpeg");
  TTempFolder folder("mpeg_unreadable");
  std::string path = EncodeWithFfmpeg(folder.File("locked.mp3"), Sound(44100, 2),
                                      {"-c:a", "libmp3lame", "-b:a", "128k"});
  ASSERT_FALSE(path.empty());
  namespace fs = std::filesystem;
  // Another user needs execute permission on the folder to get at the file inside. With the folder
  // closed, the child would fail because of the folder and not because of the file's own bits.
  fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
  fs::permissions(path, fs::perms::none);
  TMpegInfo info;
  // Trying to open the file is the direct way to learn whether the bits hold for this process,
  // whatever user it runs as.
  if (!std::ifstream(path).is_open()) {
    EXPECT_EQ(MP3ERR_FOpenR, info.LoadFromFile(path));  // an ordinary user: the bits hold
    return;
  }
  // Root reads through the permission bits: ask an unprivileged user instead.
  SKIP_WITHOUT_TOOL("setpriv");
  // Starts this same test program again for the single disabled test above, handing over the path
  // in the environment.
  const TToolRun run =
      RunSelfAsNobody(platform::ProgramPath(), "MpegInfoFile.DISABLED_LoadAsUnprivilegedUser",
                      {{kProbeVariable, path}});
  // The child's checks reach this process only through its exit status; its output is attached so
  // that a failure there can be understood here.
  EXPECT_EQ(0, run.status) << run.out;
  // The same file is fine for a reader who may read it.
  EXPECT_EQ(MP3ERR_None, info.LoadFromFile(path));
}

}  // namespace

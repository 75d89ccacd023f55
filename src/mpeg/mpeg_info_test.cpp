#include "mpeg/mpeg_info.h"

#include <gtest/gtest.h>

#include <functional>

#include "helpers/mpeg_frames.h"
#include "helpers/trailing_tags.h"

using namespace rillwerk;
using namespace rillwerk::testframes;
namespace tt = rillwerk::trailingtags;

namespace {

// The same -1 that LoadFromStream leaves in the position when it finds nothing, so the tables can
// compare it directly.
constexpr int64_t kNone = -1;

// One stream and the header the search must settle on. The bytes are built by a function, so the
// work is done when the test for that row runs.
struct TSearchCase {
  const char* name;
  std::function<TBytes()> make;
  int64_t position;  // expected FirstHeaderPosition, kNone for no frame
  // Position of the stream before the search. The expected position still counts from the
  // beginning of the stream, not from here.
  int64_t start = 0;
};

// The result holds plain values and nothing of the stream, so it can be returned after the local
// stream is gone. Pass `result` where the error code matters; null skips it.
TMpegInfo Search(const std::vector<uint8_t>& bytes, int64_t start, TMP3Error* result = nullptr) {
  platform::TMemoryStream stream(bytes);
  stream.SetPosition(start);
  TMpegInfo info;
  TMP3Error r = info.LoadFromStream(stream);
  if (result) *result = r;
  return info;
}

// Starts from a fresh copy of the good header, so a case differs from an accepted one only in the
// fields its function sets, and a rejection can be put down to them.
THeaderBits Changed(std::function<void(THeaderBits&)> change) {
  THeaderBits h = Mpeg1Layer3_128k_44100();
  change(h);
  return h;
}

const THeaderBits kGood = Mpeg1Layer3_128k_44100();
// Follows from the header above: 144 * 128000 / 44100 truncates to 417 bytes when there is no
// padding. The builders need the exact length, as the search looks for the next header precisely
// there.
constexpr int kLen = kLen128k44100;

// A first header that must be rejected, then three good frames.
TBytes BadThenGood(const THeaderBits& bad) {
  // The bad frame fills the same kLen bytes as a good one, so the expected position is kLen: the
  // first frame is passed over and the second taken. Three good frames are needed because an
  // accepted header wants a valid header and then a sync behind it.
  TBytes b;
  b.Frame(bad, kLen).Frames(kGood, kLen, 3);
  return b;
}

// clang-format off
const TSearchCase kSearchCases[] = {
    {"cbr_at_first_byte", [] { TBytes b; b.Frames(kGood, kLen, 3); return b; }, 0},
    {"junk_before", [] { TBytes b; b.Junk(1000, 0x20).Frames(kGood, kLen, 3); return b; }, 1000},
    {"false_syncs_before",
     [] {
       // Ten raw bytes and 500 bytes of 0xFF put the first good header at 510, across the end of
       // the first window. The 0xFF junk makes the search stop at byte after byte, so it tests
       // rejection as well as skipping.
       TBytes b;
       b.Raw({0xFF, 0xE0, 0xFF, 0xFF, 0xFF, 0x12, 0xFF, 0xFB, 0x90, 0x00});  // FF FB 90 00: header, no next frame
       b.Junk(500, 0xFF).Frames(kGood, kLen, 3);
       return b;
     },
     510},
    {"invalid_sync", [] { THeaderBits h = kGood; TBytes b; b.Raw({0xFE}).Junk(2).Frames(h, kLen, 3); return b; }, 3},
    {"reserved_version", [] { return BadThenGood(Changed([](THeaderBits& h) { h.version = 1; })); }, kLen},
    {"reserved_layer", [] { return BadThenGood(Changed([](THeaderBits& h) { h.layer = 0; })); }, kLen},
    {"bitrate_index_15", [] { return BadThenGood(Changed([](THeaderBits& h) { h.bitrate = 15; })); }, kLen},
    {"samplerate_index_3", [] { return BadThenGood(Changed([](THeaderBits& h) { h.samplerate = 3; })); }, kLen},
    {"free_format", [] { return BadThenGood(Changed([](THeaderBits& h) { h.bitrate = 0; })); }, kLen},
    {"free_format_padded", [] { return BadThenGood(Changed([](THeaderBits& h) { h.bitrate = 0; h.padding = true; })); }, kLen},
    {"layer2_32_stereo", [] { return BadThenGood(Changed([](THeaderBits& h) { h.layer = 2; h.bitrate = 1; })); }, kLen},
    {"layer2_384_mono", [] { return BadThenGood(Changed([](THeaderBits& h) { h.layer = 2; h.bitrate = 14; h.mode = 3; })); }, kLen},
    {"second_header_missing", [] { TBytes b; b.Frame(kGood, kLen).Junk(kLen).Frames(kGood, kLen, 3); return b; }, 2 * kLen},
    {"second_header_invalid",
     [] { TBytes b; b.Frame(kGood, kLen).Frame(Changed([](THeaderBits& h) { h.bitrate = 15; }), kLen).Frames(kGood, kLen, 3); return b; },
     2 * kLen},
    // The second header is judged on its own: another version and sample rate pass.
    {"second_header_differs", [] { TBytes b; b.Frame(kGood, kLen).Frame(Mpeg25Layer3_8k_8000(), kLen8k8000).Raw({0xFF, 0xE0, 0, 0}); return b; }, 0},
    {"third_sync_missing", [] { TBytes b; b.Frames(kGood, kLen, 2).Junk(kLen).Frames(kGood, kLen, 3); return b; }, 3 * kLen},
    {"third_byte_1_below_e0", [] { TBytes b; b.Frames(kGood, kLen, 2).Raw({0xFF, 0xDF, 0, 0}); return b; }, kNone},
    // Only the third position's sync is tested.
    {"third_sync_only", [] { TBytes b; b.Frames(kGood, kLen, 2).Raw({0xFF, 0xE0, 0, 0}); return b; }, 0},
    {"third_sync_three_bytes_short", [] { TBytes b; b.Frames(kGood, kLen, 2).Raw({0xFF, 0xE0, 0}); return b; }, kNone},
    {"second_frame_past_end", [] { TBytes b; b.Frame(kGood, kLen).Raw({0xFF, 0xFB, 0x90}); return b; }, kNone},
    {"fewer_than_four_bytes", [] { TBytes b; b.Raw({0xFF, 0xFB, 0x90}); return b; }, kNone},
    {"empty", [] { return TBytes{}; }, kNone},
    {"junk_only", [] { TBytes b; b.Junk(5000, 0xFF); return b; }, kNone},
    // The search starts at the stream's position.
    {"start_inside_first_frame", [] { TBytes b; b.Frames(kGood, kLen, 4); return b; }, kLen, 1},
    {"start_three_before_end", [] { TBytes b; b.Frames(kGood, kLen, 3); return b; }, kNone, 3 * kLen - 3},
    // Window upkeep: a header across the 512-byte boundary, and just before it.
    {"header_across_window_end", [] { TBytes b; b.Junk(510).Frames(kGood, kLen, 3); return b; }, 510},
    {"header_last_four_of_window", [] { TBytes b; b.Junk(508).Frames(kGood, kLen, 3); return b; }, 508},
    {"header_after_second_reload", [] { TBytes b; b.Junk(1017).Frames(kGood, kLen, 3); return b; }, 1017},
    {"header_across_window_end_start_7", [] { TBytes b; b.Junk(520).Frames(kGood, kLen, 3); return b; }, 520, 7},
    // Next frame beyond the window: the frame is read on its own.
    {"next_frame_outside_window", [] { TBytes b; b.Junk(300).Frames(kGood, kLen, 3); return b; }, 300},
    {"next_frame_outside_window_rejected", [] { TBytes b; b.Junk(300).Frame(kGood, kLen).Junk(kLen); return b; }, kNone},
    // Second header inside the window, third position beyond it.
    {"third_outside_window", [] { TBytes b; b.Junk(400).Frames(Mpeg25Layer3_8k_8000(), kLen8k8000, 3); return b; }, 400},
    {"third_outside_window_missing",
     [] { TBytes b; b.Junk(400).Frames(Mpeg25Layer3_8k_8000(), kLen8k8000, 2).Junk(kLen8k8000); return b; }, kNone},
};
// clang-format on

void PrintTo(const TSearchCase& c, std::ostream* os) { *os << c.name; }

class SearchCase : public testing::TestWithParam<TSearchCase> {};

// Position, validity and error code have to tell the same story for a row: a position with
// MP3ERR_None, or -1 with MPEGERR_NoFrame.
TEST_P(SearchCase, FindsFirstConfirmedHeader) {
  const TSearchCase& c = GetParam();
  TBytes bytes = c.make();
  TMP3Error result;
  TMpegInfo info = Search(bytes.Get(), c.start, &result);
  EXPECT_EQ(c.position, info.FirstHeaderPosition());
  EXPECT_EQ(c.position != kNone, info.Valid());
  EXPECT_EQ(c.position != kNone ? MP3ERR_None : MPEGERR_NoFrame, result);
  // The size is that of the whole stream, also when the search starts further in or finds nothing.
  EXPECT_EQ(static_cast<int64_t>(bytes.Size()), info.Filesize());
}

INSTANTIATE_TEST_SUITE_P(Table, SearchCase, testing::ValuesIn(kSearchCases),
                         [](const testing::TestParamInfo<TSearchCase>& i) {
                           return std::string(i.param.name);
                         });

// Moves the first header through the offsets around two window reloads. Over junk without 0xFF the
// 512-byte window is loaded at 0, then at 508 and 1016, because its last four bytes are looked at
// again after a reload. Lengths up to 1099 go past both, so a header that was skipped or split at
// an edge would show up.
TEST(MpegInfo, JunkLengthsAroundTheWindowEdges) {
  for (size_t junk = 0; junk < 1100; ++junk) {
    TBytes b;
    // The filler 0x20 can't begin a header, so the first candidate is the real one and the window
    // steps stay regular.
    b.Junk(junk, 0x20).Frames(kGood, kLen, 3);
    TMpegInfo info = Search(b.Get(), 0);
    // ASSERT ends the loop at the first wrong length; otherwise one broken edge could print
    // hundreds of failures.
    ASSERT_EQ(static_cast<int64_t>(junk), info.FirstHeaderPosition()) << "junk " << junk;
  }
}

// Before any search the position is 0, which is also a legal result, and not -1. Valid() is what
// separates a fresh object from one that found a frame at byte 0.
TEST(MpegInfo, NewInstanceIsZero) {
  TMpegInfo info;
  EXPECT_EQ(0, info.FirstHeaderPosition());
  EXPECT_FALSE(info.Valid());
  EXPECT_EQ(0, info.Bitrate());
  EXPECT_EQ(0, info.Version());
  EXPECT_EQ(0, info.Filesize());
}

// Sets header fields to values that differ from zero where possible, so a field that is not
// carried over by TakeHeader shows. The stream also has junk in front and a tail behind, to pin
// down which bytes count as audio.
TEST(MpegInfo, ConstantBitRateFieldsAndTrailingTag) {
  THeaderBits h = kGood;
  h.mode = 1;
  h.extension = 2;
  // Has to come back as Protection() being true.
  h.crc = true;
  h.original = true;
  h.emphasis = 1;
  TBytes b;
  // The tail is shorter than a frame. It counts as audio bytes, since the reader works from the
  // position of the first frame to the end of the stream, but it can't add a frame to the count.
  b.Junk(100, 0x41).Frames(h, kLen, 400).Junk(128, 0x54);  // an ID3v1-sized tail
  TMpegInfo info = Search(b.Get(), 0);
  ASSERT_TRUE(info.Valid());
  EXPECT_EQ(100, info.FirstHeaderPosition());
  EXPECT_EQ(1, info.Version());
  EXPECT_EQ(3, info.Layer());
  EXPECT_TRUE(info.Protection());
  EXPECT_EQ(128, info.Bitrate());
  EXPECT_EQ(44100, info.Samplerate());
  EXPECT_EQ(1, info.Channelmode());
  EXPECT_EQ(2, info.Extension());
  EXPECT_FALSE(info.Copyright());
  EXPECT_TRUE(info.Original());
  EXPECT_EQ(1, info.Emphasis());
  EXPECT_FALSE(info.Vbr());
  // The 100 bytes in front are left out, the 128 behind are included. With frames of 417 bytes
  // that is 166928; divided by 417 it gives 400.3, cut to 400.
  const int64_t audio = 400 * kLen + 128;
  EXPECT_EQ(audio / kLen, info.Frames());          // 400
  EXPECT_EQ(audio * 8 / 128000, info.Duration());  // 10 (10.4 truncated)
  // Both accessors return the same field, so they can't drift apart unless one of them is changed.
  EXPECT_EQ(info.Duration(), info.Dauer());
  EXPECT_EQ(100 + audio, info.Filesize());
}

// ---- VBR headers ----

struct TVbrCase {
  const char* name;
  std::function<TBytes()> make;
  // The frame that supplies the figures: 0 when the tag frame is accepted, the length of one frame
  // when it is refused and the next one is used instead.
  int64_t position;
  // In kbit/s, and 16 bits wide like the field it is compared with, which matters for the rows
  // whose average doesn't fit.
  uint16_t bitrate;
  int32_t frames;
  // Whole seconds. Rows with a frame count round ties to even, rows at constant rate truncate.
  int32_t duration;
  // True for Xing and VBRI. An Info tag gives the same figures but stays false, and so does a
  // frame without a usable tag.
  bool vbr;
};

// MPEG-1 at 48000 Hz: average = 48 * audio / (count * 144) = audio / (3 * count).
const THeaderBits k48 = Mpeg1Layer3_128k_48000();
// 144 * 128000 / 48000 is exactly 384, so the expected values below have no truncated frame length
// in them.
constexpr int kLen48 = kLen128k48000;

THeaderBits At48(int bitrateIndex) {
  THeaderBits h = k48;
  h.bitrate = bitrateIndex;
  return h;
}

// A Xing/Info frame, then `audio` bytes that begin with three frames.
TBytes XingStream(const char* tag, uint32_t flags, uint32_t count, size_t audio,
                  THeaderBits h = k48, size_t len = kLen48, size_t offset = 36) {
  // `audio` must be at least 3 * len, as the subtraction for the junk is unsigned and would wrap.
  // The smallest row uses 1206 bytes: three frames of 384 make 1152 and leave 54.
  TBytes b;
  // Three frames serve both outcomes. The tag frame at 0 is confirmed by those at 384 and 768; if
  // it is refused, the frame at 384 becomes the candidate and needs those at 768 and 1152.
  b.XingFrame(h, len, offset, tag, flags, count).Frames(h, len, 3);
  // Zero bytes contain no sync, so the filler offers no candidates of its own, yet it still counts
  // towards the audio size.
  b.Junk(audio - 3 * len, 0x00);
  return b;
}

// clang-format off
const TVbrCase kVbrCases[] = {
    // 48 * 40000 / (104 * 144) = 128.2; 40000 * 8 / 128000 = 2.5, ties to even: 2.
    {"xing_count", [] { return XingStream("Xing", 0x0F, 104, 40000); }, 0, 128, 104, 2, true},
    {"info_same_numbers_not_vbr", [] { return XingStream("Info", 0x0F, 104, 40000); }, 0, 128, 104, 2, false},
    // 56000 * 8 / 128000 = 3.5 -> 4.
    {"duration_half_rounds_to_even_up", [] { return XingStream("Xing", 0x01, 146, 56000); }, 0, 128, 146, 4, true},
    // 1206 / 12 = 100.5 -> 100, 1218 / 12 = 101.5 -> 102.
    {"bitrate_half_to_even_down", [] { return XingStream("Xing", 0x01, 4, 1206); }, 0, 100, 4, 0, true},
    {"bitrate_half_to_even_up", [] { return XingStream("Xing", 0x01, 4, 1218); }, 0, 102, 4, 0, true},
    // 196611 / 3 = 65537: only the low 16 bits stay; 196611 * 8 / 1000 = 1572.9.
    {"bitrate_keeps_low_16_bits", [] { return XingStream("Xing", 0x01, 1, 196611); }, 0, 1, 1, 1573, true},
    // 65536 leaves 0: division by zero, the Xing frame is skipped and the next frame is CBR.
    {"bitrate_low_bits_zero", [] { return XingStream("Xing", 0x01, 1, 196608); }, kLen48, 128, 196608 / kLen48, 196608 * 8 / 128000, false},
    {"xing_without_count_flag", [] { return XingStream("Xing", 0x0E, 104, 40000); }, kLen48, 128, (40000) / kLen48, 40000 * 8 / 128000, false},
    {"xing_count_zero", [] { return XingStream("Xing", 0x0F, 0, 40000); }, kLen48, 128, 40000 / kLen48, 2, false},
    {"info_count_zero", [] { return XingStream("Info", 0x0F, 0, 40000); }, kLen48, 128, 40000 / kLen48, 2, false},
    // MPEG-2, mono: tag at 13, factor 72. 24 * 40000 / (104 * 72) = 128.2.
    {"mpeg2_mono_xing",
     [] {
       THeaderBits h = Mpeg2Layer3_64k_24000();
       h.mode = 3;
       return XingStream("Xing", 0x01, 104, 40000, h, kLen64k24000, 13);
     },
     0, 128, 104, 2, true},
    // A Xing frame needs its following frames.
    {"xing_without_second_header", [] { TBytes b; b.XingFrame(k48, kLen48, 36, "Xing", 1, 104).Junk(40000 - kLen48); return b; }, kNone, 0, 0, 0, false},
    // VBRI: accepted without any following frame.
    {"vbri_alone", [] { TBytes b; b.VbriFrame(k48, kLen48, 104).Junk(40000); return b; }, 0, 128, 104, 2, true},
    {"vbri_count_zero", [] { TBytes b; b.VbriFrame(k48, kLen48, 0).Junk(40000); return b; }, kNone, 0, 0, 0, false},
    {"vbri_count_zero_then_frames",
     [] { TBytes b; b.VbriFrame(k48, kLen48, 0).Frames(k48, kLen48, 3).Junk(40000 - 3 * kLen48); return b; }, kLen48, 128, 40000 / kLen48, 2, false},
    // 83 frames of 384 bytes: 31872 bytes, 1.992 s. A header that counts 166
    // frames in 64128 bytes (its own frame with them) over the 83 of a download
    // cut short: the average of the 83 frames there.
    {"xing_counts_more_bytes_than_there_are",
     [] { TBytes b; b.XingFrame(k48, kLen48, 36, "Xing", 0x03, 166, 64128).Frames(k48, kLen48, 83); return b; }, 0, 128, 83, 2, true},
    {"vbri_counts_more_bytes_than_there_are",
     [] { TBytes b; b.VbriFrame(k48, kLen48, 166, 64128).Frames(k48, kLen48, 83); return b; }, 0, 128, 83, 2, true},
    // What is left of a cut download need not have the average of the whole:
    // 83 frames at 64 kbit/s (192 bytes) behind a header whose own bytes and
    // frames make 128. The frames there are walked and give their own average.
    {"xing_cut_frames_of_another_rate",
     [] { TBytes b; b.XingFrame(k48, kLen48, 36, "Xing", 0x03, 166, 64128).Frames(At48(5), 192, 83); return b; }, 0, 64, 83, 2, true},
    // 5000 frames of the lowest rate (32 kbit/s, 96 bytes) need more than the
    // stream holds: the frames there are counted.
    {"xing_count_beyond_any_frames", [] { TBytes b; b.XingFrame(k48, kLen48, 36, "Xing", 0x01, 5000).Frames(k48, kLen48, 83); return b; }, 0, 128, 83, 2, true},
    {"vbri_count_beyond_any_frames_none_there", [] { TBytes b; b.VbriFrame(k48, kLen48, 5000).Junk(1000); return b; }, kNone, 0, 0, 0, false},
    // Info marks a constant rate: the bit rate of the frames, the frames and
    // playing time of the bytes there, whatever the header counts.
    {"info_count_beyond_the_stream", [] { TBytes b; b.XingFrame(k48, kLen48, 36, "Info", 0x0F, 500, 192384).Frames(k48, kLen48, 2); return b; }, 0, 128, 2, 0, false},
    {"info_cut_inside_a_frame", [] { TBytes b; b.XingFrame(k48, kLen48, 36, "Info", 0x0F, 500, 192384).Frames(k48, kLen48, 83).Frame(k48, 200); return b; }, 0, 128, 83, 2, false},
    {"info_count_below_the_frames", [] { TBytes b; b.XingFrame(k48, kLen48, 36, "Info", 0x01, 10).Frames(k48, kLen48, 83); return b; }, 0, 128, 10, 1, false},
    // ffmpeg gives its Info frame a higher rate than audio frames of a low one:
    // 64 kbit/s (192 bytes) in front of 32 kbit/s (96 bytes).
    {"info_rate_of_the_frames_not_of_the_header", [] { TBytes b; b.XingFrame(At48(5), 192, 36, "Info", 0x01, 83).Frames(At48(1), 96, 83); return b; }, 0, 32, 83, 1, false},
    // Audio frames of free format (Layer I, padded: 4 bytes) give no rate; the
    // frames behind them are read on their own.
    {"info_free_format_behind",
     [] { TBytes b; b.XingFrame(k48, kLen48, 36, "Info", 0x01, 3).Raw({0xFF, 0xFF, 0x02, 0x00}).Raw({0xFF, 0xE0, 0, 0}).Frames(k48, kLen48, 83); return b; },
     kLen48 + 8, 128, 83, 1, false},
    // A negative Xing count is neither found nor zero: the VBRI probe decides, then the frames.
    {"xing_negative_count_is_cbr", [] { return XingStream("Xing", 0x01, 0x80000000u, 40000); }, 0, 128, (40000 + kLen48) / kLen48, (40000 + kLen48) * 8 / 128000, false},
};
// clang-format on

void PrintTo(const TVbrCase& c, std::ostream* os) { *os << c.name; }

class VbrCase : public testing::TestWithParam<TVbrCase> {};

TEST_P(VbrCase, FramesRateAndPlayingTime) {
  const TVbrCase& c = GetParam();
  TMpegInfo info = Search(c.make().Get(), 0);
  ASSERT_EQ(c.position, info.FirstHeaderPosition());
  if (c.position == kNone) return;
  EXPECT_EQ(c.bitrate, info.Bitrate());
  EXPECT_EQ(c.frames, info.Frames());
  EXPECT_EQ(c.duration, info.Duration());
  EXPECT_EQ(c.vbr, info.Vbr());
}

INSTANTIATE_TEST_SUITE_P(Table, VbrCase, testing::ValuesIn(kVbrCases),
                         [](const testing::TestParamInfo<TVbrCase>& i) {
                           return std::string(i.param.name);
                         });

// ---- The audio ends where the tags behind it begin ----

std::vector<uint8_t> WithTail(const TBytes& stream, const tt::TBytes& tail) {
  std::vector<uint8_t> bytes = stream.Get();
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// 83 frames of 384 bytes are 31872 bytes, 1.992 s: a tag of 128 bytes more
// would make it 2 s (a whole second for a stream without a VBR header, half
// a second more for one with a header, whose playing time is rounded) and
// an average of 129 kbit/s.
TEST(MpegInfo, TagsBehindTheAudioAreNotAudio) {
  const struct {
    const char* what;
    tt::TBytes tail;
  } tails[] = {
      {"no tag", {}},
      {"ID3v1", tt::ID3v1()},
      {"APEv2 with a cover", tt::Ape(60 * 1024, true)},
      {"APEv2, Lyrics3 v2, ID3v1", tt::Join({tt::Ape(300, true), tt::Lyrics3v2(500), tt::ID3v1()})},
      {"Lyrics3 v1, ID3v1", tt::Join({tt::Lyrics3v1(2000), tt::ID3v1()})},
      {"ID3v2.4 with footer, ID3v1", tt::Join({tt::ID3v24WithFooter(4000), tt::ID3v1()})},
  };
  const struct {
    const char* what;
    TBytes stream;
    int32_t duration;
    bool vbr;
  } streams[] = {
      {"no VBR header", TBytes().Frames(k48, kLen48, 83), 1, false},
      {"Xing", TBytes().XingFrame(k48, kLen48, 36, "Xing", 0x01, 83).Frames(k48, kLen48, 83), 2,
       true},
      {"Info", TBytes().XingFrame(k48, kLen48, 36, "Info", 0x01, 83).Frames(k48, kLen48, 83), 1,
       false},
  };
  for (const auto& stream : streams) {
    for (const auto& tail : tails) {
      SCOPED_TRACE(std::string(stream.what) + ", " + tail.what);
      const TMpegInfo info = Search(WithTail(stream.stream, tail.tail), 0);
      ASSERT_EQ(0, info.FirstHeaderPosition());
      EXPECT_EQ(128, info.Bitrate());
      EXPECT_EQ(83, info.Frames());
      EXPECT_EQ(stream.duration, info.Duration());
      EXPECT_EQ(stream.vbr, info.Vbr());
    }
  }
}

// A tag at the end that would reach over the first frame (into the junk in
// front of it) is none: the numbers are those of the stream to its end.
TEST(MpegInfo, ATagThatReachesOverTheFirstFrameIsNone) {
  TBytes b;
  b.Junk(1000, 0x20).Frames(k48, kLen48, 83).Append(tt::Ape(0, false, 2000, 32404));
  ASSERT_EQ(32904u, b.Size());  // the tag would begin at 500
  const TMpegInfo info = Search(b.Get(), 0);
  ASSERT_EQ(1000, info.FirstHeaderPosition());
  EXPECT_EQ(31904 / kLen48, info.Frames());
  EXPECT_EQ(1, info.Duration());
}

// A VBR header with no audio behind it, or none its count could be taken
// over, gives no average: the candidate fails on the division by zero and,
// as such a candidate does, leaves the bit rate as the last search found it.
TEST(MpegInfo, VbrHeaderWithoutAudioLeavesTheRate) {
  TBytes noAudio;
  noAudio.VbriFrame(k48, kLen48, 1, 20000).Append(tt::ID3v1());
  TBytes noFrames;
  noFrames.VbriFrame(k48, kLen48, 5000).Junk(1000);
  for (const TBytes* bytes : {&noAudio, &noFrames}) {
    TMpegInfo info;
    TBytes good;
    good.Frames(At48(10), 480, 3);  // 160 kbit/s
    platform::TMemoryStream first(good.Get());
    ASSERT_EQ(MP3ERR_None, info.LoadFromStream(first));
    platform::TMemoryStream second(bytes->Get());
    EXPECT_EQ(MPEGERR_NoFrame, info.LoadFromStream(second));
    EXPECT_EQ(160, info.Bitrate());
  }
}

// The tag frame starts at 300 and the next header at 300 + 384 = 684, beyond the 512 bytes of the
// window. TryCandidate then reads the frame and that header into the scratch buffer, and the tag
// must be found relative to the buffer's start and not at the window offset 300.
TEST(MpegInfo, XingFrameReadOutsideTheWindow) {
  TBytes b;
  b.Junk(300, 0x20);
  TBytes x = XingStream("Xing", 0x01, 104, 40000);
  std::vector<uint8_t> bytes = b.Get();
  bytes.insert(bytes.end(), x.Get().begin(), x.Get().end());
  TMpegInfo info = Search(bytes, 0);
  EXPECT_EQ(300, info.FirstHeaderPosition());
  EXPECT_TRUE(info.Vbr());
  // The junk in front must not enter the average: the 40000 bytes behind the tag frame give 48 *
  // 40000 / (104 * 144) = 128.2.
  EXPECT_EQ(128, info.Bitrate());
}

// Reuses one object for a good and then a bad stream. Callers who reuse an object have to look at
// Valid() first, since the other fields may still describe the earlier stream.
TEST(MpegInfo, FailedSearchClearsOnlyValidityAndPosition) {
  TMpegInfo info;
  TBytes good;
  good.Frames(kGood, kLen, 3);
  platform::TMemoryStream s1(good.Get());
  ASSERT_EQ(MP3ERR_None, info.LoadFromStream(s1));
  TBytes junk;
  // There is no 0xFF in this junk, so no candidate gets as far as TakeHeader and nothing
  // overwrites the earlier header fields.
  junk.Junk(2000, 0x33);
  platform::TMemoryStream s2(junk.Get());
  EXPECT_EQ(MPEGERR_NoFrame, info.LoadFromStream(s2));
  EXPECT_FALSE(info.Valid());
  EXPECT_EQ(-1, info.FirstHeaderPosition());
  // The size is stored before the search begins, so it belongs to the new stream even though the
  // search fails.
  EXPECT_EQ(2000, info.Filesize());
  EXPECT_EQ(128, info.Bitrate());  // left from the earlier search
  EXPECT_EQ(44100, info.Samplerate());
}

// A stream whose reads fail after some bytes.
class TFailingStream : public platform::TMemoryStream {
 public:
  // `failFrom` is the first byte position a read may not touch. Data beyond it can exist, so the
  // stream's size still looks normal to the reader.
  TFailingStream(std::vector<uint8_t> bytes, int64_t failFrom)
      : platform::TMemoryStream(std::move(bytes)), FFailFrom(failFrom) {}
  size_t Read(void* buffer, size_t count) override {
    // Judged by the end of the requested range before anything is read: a request that crosses the
    // limit fails as a whole and is not cut short, which the reader would take for an early end of
    // the stream.
    if (GetPosition() + static_cast<int64_t>(count) > FFailFrom)
      throw platform::EStreamError("read failed");
    return platform::TMemoryStream::Read(buffer, count);
  }

 private:
  int64_t FFailFrom;
};

// LoadFromStream lets the error through, while LoadFromFile would turn it into MP3ERR_FOpenR. The
// zero bytes hold no candidate, so the window is loaded at 0, 508 and 1016; the first two loads
// end at 512 and 1020, and the third would end at 1528, past the limit of 1500, and throws.
TEST(MpegInfo, StreamErrorsReachTheCaller) {
  TBytes junk;
  junk.Junk(3000, 0x00);
  TFailingStream stream(junk.Get(), 1500);
  TMpegInfo info;
  EXPECT_THROW(info.LoadFromStream(stream), platform::EStreamError);
}

}  // namespace

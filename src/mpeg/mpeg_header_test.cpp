#include "mpeg/mpeg_header.h"

#include <gtest/gtest.h>

#include <vector>

#include "helpers/mpeg_frames.h"

using namespace rillwerk;
using namespace rillwerk::testframes;

namespace {

// The numbers are what DecodeHeader leaves behind, also for a rejected header: fields read before
// the rejection keep their values, the others stay 0.
struct THeaderCase {
  const char* name;
  std::array<uint8_t, 4> bytes;
  bool valid;
  int version, layer, bitrate, samplerate;
  uint16_t framelength;  // 0xFFFF when FrameByteLength failed, 0 when never computed
};

THeaderBits With(THeaderBits h, void (*change)(THeaderBits&)) {
  change(h);
  return h;
}

// clang-format off
const THeaderCase kHeaderCases[] = {
    {"mpeg1_l3_128_44100", Mpeg1Layer3_128k_44100().Bytes(), true, 1, 3, 128, 44100, 417},
    {"mpeg1_l3_128_44100_padded", With({}, [](THeaderBits& h) { h.padding = true; }).Bytes(), true, 1, 3, 128, 44100, 418},
    {"mpeg1_l3_320_48000", With({}, [](THeaderBits& h) { h.bitrate = 14; h.samplerate = 1; }).Bytes(), true, 1, 3, 320, 48000, 960},
    {"mpeg2_l3_64_22050", With({}, [](THeaderBits& h) { h.version = 2; h.bitrate = 8; }).Bytes(), true, 2, 3, 64, 22050, 208},
    {"mpeg2_l3_64_24000", Mpeg2Layer3_64k_24000().Bytes(), true, 2, 3, 64, 24000, 192},
    {"mpeg25_l3_8_8000", Mpeg25Layer3_8k_8000().Bytes(), true, 3, 3, 8, 8000, 72},
    {"mpeg25_l3_160_12000", With({}, [](THeaderBits& h) { h.version = 0; h.bitrate = 14; h.samplerate = 1; }).Bytes(), true, 3, 3, 160, 12000, 960},
    {"mpeg1_l1_448_32000", With({}, [](THeaderBits& h) { h.layer = 3; h.bitrate = 14; h.samplerate = 2; }).Bytes(), true, 1, 1, 448, 32000, 672},
    {"mpeg1_l1_448_32000_padded", With({}, [](THeaderBits& h) { h.layer = 3; h.bitrate = 14; h.samplerate = 2; h.padding = true; }).Bytes(), true, 1, 1, 448, 32000, 676},
    {"mpeg2_l1_256_16000", With({}, [](THeaderBits& h) { h.version = 2; h.layer = 3; h.bitrate = 14; h.samplerate = 2; }).Bytes(), true, 2, 1, 256, 16000, 768},
    {"mpeg1_l2_384_48000_stereo", With({}, [](THeaderBits& h) { h.layer = 2; h.bitrate = 14; h.samplerate = 1; }).Bytes(), true, 1, 2, 384, 48000, 1152},
    // Layer II takes 144 in every version.
    {"mpeg2_l2_160_24000", With({}, [](THeaderBits& h) { h.version = 2; h.layer = 2; h.bitrate = 14; h.samplerate = 1; }).Bytes(), true, 2, 2, 160, 24000, 960},
    {"mpeg1_l2_32_mono", With({}, [](THeaderBits& h) { h.layer = 2; h.bitrate = 1; h.mode = 3; }).Bytes(), true, 1, 2, 32, 44100, 104},
    {"mpeg1_l2_192_mono", With({}, [](THeaderBits& h) { h.layer = 2; h.bitrate = 10; h.mode = 3; }).Bytes(), true, 1, 2, 192, 44100, 626},
    // Layer II bit-rate/mode rules, in every version alike.
    {"mpeg1_l2_32_stereo", With({}, [](THeaderBits& h) { h.layer = 2; h.bitrate = 1; }).Bytes(), false, 1, 2, 32, 44100, 0},
    {"mpeg1_l2_80_joint", With({}, [](THeaderBits& h) { h.layer = 2; h.bitrate = 5; h.mode = 1; }).Bytes(), false, 1, 2, 80, 44100, 0},
    {"mpeg1_l2_384_mono", With({}, [](THeaderBits& h) { h.layer = 2; h.bitrate = 14; h.mode = 3; }).Bytes(), false, 1, 2, 384, 44100, 0},
    {"mpeg1_l2_224_mono", With({}, [](THeaderBits& h) { h.layer = 2; h.bitrate = 11; h.mode = 3; }).Bytes(), false, 1, 2, 224, 44100, 0},
    {"mpeg2_l2_32_stereo", With({}, [](THeaderBits& h) { h.version = 2; h.layer = 2; h.bitrate = 4; }).Bytes(), false, 2, 2, 32, 22050, 0},
    {"mpeg25_l2_48_dual", With({}, [](THeaderBits& h) { h.version = 0; h.layer = 2; h.bitrate = 6; h.mode = 2; }).Bytes(), false, 3, 2, 48, 11025, 0},
    {"mpeg2_l2_160_mono", With({}, [](THeaderBits& h) { h.version = 2; h.layer = 2; h.bitrate = 14; h.mode = 3; }).Bytes(), true, 2, 2, 160, 22050, 1044},
    // Rejected before any table is used.
    {"first_byte_not_ff", {0xFE, 0xFB, 0x90, 0x00}, false, 0, 0, 0, 0, 0},
    {"second_byte_below_e0", {0xFF, 0xDF, 0x90, 0x00}, false, 0, 0, 0, 0, 0},
    {"reserved_version", With({}, [](THeaderBits& h) { h.version = 1; }).Bytes(), false, 0, 3, 0, 0, 0},
    {"reserved_layer", With({}, [](THeaderBits& h) { h.layer = 0; }).Bytes(), false, 1, 4, 0, 0, 0},
    {"bitrate_index_15", With({}, [](THeaderBits& h) { h.bitrate = 15; }).Bytes(), false, 1, 3, 0, 0, 0},
    // Sample-rate index 3 and free format fail on the frame length.
    {"samplerate_index_3", With({}, [](THeaderBits& h) { h.samplerate = 3; }).Bytes(), false, 1, 3, 128, 0, 0xFFFF},
    {"free_format", With({}, [](THeaderBits& h) { h.bitrate = 0; }).Bytes(), false, 1, 3, 0, 44100, 0xFFFF},
    {"free_format_padded", With({}, [](THeaderBits& h) { h.bitrate = 0; h.padding = true; }).Bytes(), true, 1, 3, 0, 44100, 1},
    {"free_format_padded_layer1", With({}, [](THeaderBits& h) { h.layer = 3; h.bitrate = 0; h.padding = true; }).Bytes(), true, 1, 1, 0, 44100, 4},
};
// clang-format on

void PrintTo(const THeaderCase& c, std::ostream* os) { *os << c.name; }

class DecodeHeaderCase : public testing::TestWithParam<THeaderCase> {};

// Compares the fields even when valid is false, which pins how far decoding got: bitrate_index_15
// has version 1 and layer 3 but a bit rate of 0, while samplerate_index_3 has 128 kbit/s and the
// length 0xFFFF.
TEST_P(DecodeHeaderCase, Decodes) {
  const THeaderCase& c = GetParam();
  TMpegFrameHeader h = DecodeHeader(c.bytes.data(), 0);
  EXPECT_EQ(c.valid, h.valid);
  EXPECT_EQ(c.version, h.version);
  EXPECT_EQ(c.layer, h.layer);
  EXPECT_EQ(c.bitrate, h.bitrate);
  EXPECT_EQ(c.samplerate, h.samplerate);
  EXPECT_EQ(c.framelength, h.framelength);
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeHeaderCase, testing::ValuesIn(kHeaderCases),
                         [](const testing::TestParamInfo<THeaderCase>& i) {
                           return std::string(i.param.name);
                         });

// The last header byte works out as 0x6F, binary 01 10 1 1 11: mode 1, extension 2, both flags
// set, emphasis 3. Neighbouring fields with different values make a wrong shift show up.
TEST(DecodeHeader, ReadsFlagsAndModeBitsAtPosition) {
  THeaderBits bits;
  bits.crc = true;
  bits.mode = 1;
  bits.extension = 2;
  bits.copyright = true;
  bits.original = true;
  bits.emphasis = 3;
  auto b = bits.Bytes();
  // Two leading bytes without a sync: a decoder that ignored position would reject 0x00 at once.
  const uint8_t bytes[] = {0x00, 0x11, b[0], b[1], b[2], b[3]};
  TMpegFrameHeader h = DecodeHeader(bytes, 2);
  ASSERT_TRUE(h.valid);
  EXPECT_TRUE(h.protection);
  EXPECT_EQ(1, h.channelmode);
  EXPECT_EQ(2, h.extension);
  EXPECT_TRUE(h.copyright);
  EXPECT_TRUE(h.original);
  EXPECT_EQ(3, h.emphasis);
  EXPECT_FALSE(h.padding);

  bits = THeaderBits{};
  b = bits.Bytes();
  h = DecodeHeader(b.data(), 0);
  EXPECT_FALSE(h.protection);  // bit set: no CRC
  EXPECT_FALSE(h.copyright);
  EXPECT_FALSE(h.original);
}

TEST(FrameByteLength, SampleRateZeroIsInvalid) {
  EXPECT_LT(FrameByteLength(1, 3, false, 0, 128), 1);
  EXPECT_LT(FrameByteLength(1, 1, true, 0, 448), 1);
}

// Each sample rate belongs to one version, and the Layer III rates of a
// version are those its headers decode to, in index order.
TEST(LayerIIIBitrates, AreTheRatesTheHeadersOfTheSampleRatesVersionCarry) {
  const struct {
    int32_t samplerate;
    uint8_t version;
    // The code as it stands in the header, not the kMpeg constants: 3 is MPEG-1, 2 is MPEG-2, 0 is
    // MPEG-2.5.
    int versionBits;
  } cases[] = {
      {44100, kMpeg1, 3},  {48000, kMpeg1, 3},  {32000, kMpeg1, 3},
      {22050, kMpeg2, 2},  {24000, kMpeg2, 2},  {16000, kMpeg2, 2},
      {11025, kMpeg25, 0}, {12000, kMpeg25, 0}, {8000, kMpeg25, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samplerate);
    EXPECT_EQ(VersionOfSamplerate(c.samplerate), c.version);
    const std::vector<int32_t> rates = LayerIIIBitrates(c.version);
    // Fatal on failure, because the loop below indexes 14 entries.
    ASSERT_EQ(rates.size(), 14u);
    // Index 0 is free format and 15 is invalid, so header index i matches rates[i - 1]; for
    // MPEG-1, index 9 and rates[8] are both 128.
    for (int index = 1; index <= 14; ++index) {
      THeaderBits bits;
      bits.version = c.versionBits;
      bits.bitrate = index;
      EXPECT_EQ(rates[static_cast<size_t>(index - 1)], DecodeHeader(bits.Bytes().data(), 0).bitrate)
          << index;
    }
  }
  // Fixed numbers for the top rates, since the loop only compares two functions that read the same
  // tables.
  EXPECT_EQ(LayerIIIBitrates(kMpeg1).back(), 320);
  EXPECT_EQ(LayerIIIBitrates(kMpeg25).back(), 160);
  // 0 must not match the reserved table entries; the others are near misses or a rate of no
  // version.
  for (int32_t odd : {0, 44000, 96000, 11024})
    EXPECT_EQ(VersionOfSamplerate(odd), kMpegVersionReserved) << odd;
  EXPECT_TRUE(LayerIIIBitrates(kMpegVersionReserved).empty());
}

// ---- VBR header probes ----

struct TXingCase {
  const char* name;
  THeaderBits header;
  size_t offset;
};

THeaderBits Mono(THeaderBits h) {
  h.mode = 3;
  return h;
}

// The probe looks at one offset and does not search, so each case is checked at its offset and
// again one byte later. Dual channel counts as a two-channel mode; only mode 3 takes the smaller
// offset.
TEST(ProbeXingHeader, FindsTheTagAtTheOffsetOfVersionAndChannelMode) {
  const TXingCase cases[] = {
      {"mpeg1_stereo", Mpeg1Layer3_128k_44100(), 36},
      {"mpeg1_dual", With({}, [](THeaderBits& h) { h.mode = 2; }), 36},
      {"mpeg1_mono", Mono(Mpeg1Layer3_128k_44100()), 21},
      {"mpeg2_joint", With(Mpeg2Layer3_64k_24000(), [](THeaderBits& h) { h.mode = 1; }), 21},
      {"mpeg2_mono", Mono(Mpeg2Layer3_64k_24000()), 13},
      {"mpeg25_stereo", Mpeg25Layer3_8k_8000(), 21},
      {"mpeg25_mono", Mono(Mpeg25Layer3_8k_8000()), 13},
      // Same offsets for Layer II and with a CRC.
      {"mpeg1_layer2_crc",
       With({},
            [](THeaderBits& h) {
              // Layer code 2 is Layer II; the default bit-rate index 9 then means 160 kbit/s,
              // which stereo may use, so the header stays valid.
              h.layer = 2;
              h.crc = true;
            }),
       36},
  };
  for (const TXingCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBytes bytes;
    // Three junk bytes put the frame at position 3, so the tag of an MPEG-1 stereo frame lies at 3
    // + 36 = 39. The flags 0x0F include the frame-count flag.
    bytes.Junk(3).XingFrame(c.header, 200, c.offset, "Xing", 0x0F, 1234);
    auto b = c.header.Bytes();
    TMpegFrameHeader h = DecodeHeader(b.data(), 0);
    ASSERT_TRUE(h.valid);
    TVbrHeaderInfo info = ProbeXingHeader(h, {bytes.Get().data(), bytes.Size()}, 3);
    EXPECT_TRUE(info.found);
    EXPECT_TRUE(info.vbr);
    EXPECT_FALSE(info.zerocount);
    EXPECT_EQ(1234, info.frames);
    EXPECT_EQ(h.framelength, info.framelength);
    // One byte further on it is not seen.
    TBytes shifted;
    shifted.Junk(3).XingFrame(c.header, 200, c.offset + 1, "Xing", 0x0F, 1234);
    EXPECT_FALSE(ProbeXingHeader(h, {shifted.Get().data(), shifted.Size()}, 3).found);
  }
}

// The count behind its flag, the tag, the bounds; whether the tag is there
// at all and whether a count follows; and the byte count, behind the frame
// count when there is one, else in its place.
TEST(ProbeXingHeader, CountFlagTagBytesAndBounds) {
  // MPEG-1 with two channels, so the tag lies at 36, the flags at 40, the frame count at 44 and
  // the byte count at 48.
  const THeaderBits hb = Mpeg1Layer3_128k_44100();
  const auto b = hb.Bytes();
  const TMpegFrameHeader h = DecodeHeader(b.data(), 0);
  struct TCase {
    const char* name;
    const char* tag;
    // In flag_clear and bytes_without_frames no frame count is flagged, so the probe reads the
    // value of count as the byte count.
    uint32_t flags, count, bytes;
    // 48 = 36 + 12 is the least the probe accepts; at 47 it reports nothing. A byte count behind a
    // frame count needs 52, and at 51 only the byte count is lost.
    size_t keep;  // bytes of the frame handed to the probe
    bool found, vbr, zerocount;
    int32_t frames;
    bool present, counted;
    uint32_t expectedBytes;
  } cases[] = {
      {"xing_count", "Xing", 0x01, 500, 0, 417, true, true, false, 500, true, true, 0},
      {"info_count", "Info", 0x0F, 500, 0, 417, true, false, false, 500, true, true, 0},
      {"flag_clear", "Xing", 0x0E, 500, 0, 417, false, true, true, 0, true, false, 500},
      {"count_zero", "Info", 0x01, 0, 0, 417, false, false, true, 0, true, true, 0},
      {"count_top_bit", "Xing", 0x01, 0x80000001u, 0, 417, false, true, false,
       static_cast<int32_t>(0x80000001u), true, true, 0},
      {"flag_only_in_byte_7", "Xing", 0x01000000, 500, 0, 417, false, true, true, 0, true, false,
       0},
      {"lower_case_tag", "xing", 0x01, 500, 0, 417, false, false, false, 0, false, false, 0},
      {"twelve_bytes_present", "Xing", 0x01, 500, 0, 48, true, true, false, 500, true, true, 0},
      {"count_cut_off", "Xing", 0x01, 500, 0, 47, false, false, false, 0, false, false, 0},
      {"frames_and_bytes", "Xing", 0x03, 500, 123456, 417, true, true, false, 500, true, true,
       123456},
      {"bytes_without_frames", "Info", 0x02, 123456, 999, 417, false, false, true, 0, true, false,
       123456},
      {"frames_without_bytes", "Xing", 0x01, 500, 999, 417, true, true, false, 500, true, true, 0},
      {"bytes_just_inside", "Xing", 0x03, 500, 123456, 36 + 16, true, true, false, 500, true, true,
       123456},
      {"bytes_cut_off", "Xing", 0x03, 500, 123456, 36 + 15, true, true, false, 500, true, true, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBytes bytes;
    bytes.XingFrame(hb, 417, 36, c.tag, c.flags, c.count, c.bytes);
    TVbrHeaderInfo info = ProbeXingHeader(h, {bytes.Get().data(), c.keep}, 0);
    EXPECT_EQ(c.found, info.found);
    EXPECT_EQ(c.vbr, info.vbr);
    // In count_top_bit found and zerocount are both false: 0x80000001 turns negative, which is
    // neither above nor equal to 0.
    EXPECT_EQ(c.zerocount, info.zerocount);
    EXPECT_EQ(c.frames, info.frames);
    EXPECT_EQ(c.present, info.present);
    // flag_only_in_byte_7 sets its bit in byte 4, the first flag byte, where the probe does not
    // look, so counted stays false.
    EXPECT_EQ(c.counted, info.counted);
    EXPECT_EQ(c.expectedBytes, info.bytes);
  }
}

// Unlike in the Xing tests, a count of 0 must be found too, because ProbeVbriHeader sets found as
// soon as the tag matches.
TEST(ProbeVbriHeader, TagAtOffset36CountAnyValueAndBounds) {
  // The Xing offsets of these two are 36 and 13, so finding VBRI at 36 in both shows that its
  // place does not follow version or channel mode.
  for (THeaderBits hb : {Mpeg1Layer3_128k_44100(), Mono(Mpeg2Layer3_64k_24000())}) {
    const auto b = hb.Bytes();
    const TMpegFrameHeader h = DecodeHeader(b.data(), 0);
    for (uint32_t count : {0u, 7u, 100000u}) {
      TBytes bytes;
      // The byte count differs from the frame count for each value (1, 15 and 200001), so mixed-up
      // offsets would show.
      bytes.Junk(5).VbriFrame(hb, 150, count, 2 * count + 1);
      TVbrHeaderInfo info = ProbeVbriHeader(h, {bytes.Get().data(), bytes.Size()}, 5);
      EXPECT_TRUE(info.found);
      EXPECT_TRUE(info.present);
      EXPECT_EQ(2 * count + 1, info.bytes);
      EXPECT_TRUE(info.vbr);
      EXPECT_EQ(static_cast<int32_t>(count), info.frames);
      EXPECT_EQ(h.framelength, info.framelength);
      // The count's last byte (offset 53) must be present.
      EXPECT_TRUE(ProbeVbriHeader(h, {bytes.Get().data(), 5 + 54}, 5).found);
      // One byte short, the probe returns early; vbr is true all the same, as it is set before the
      // bounds check.
      info = ProbeVbriHeader(h, {bytes.Get().data(), 5 + 53}, 5);
      EXPECT_FALSE(info.found);
      EXPECT_TRUE(info.vbr);
    }
    TBytes other;
    // Right place, wrong fourth letter: the whole tag has to match.
    other.XingFrame(hb, 150, 36, "VBRX", 0, 9);
    EXPECT_FALSE(ProbeVbriHeader(h, {other.Get().data(), other.Size()}, 0).found);
  }
}

}  // namespace

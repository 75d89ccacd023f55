/*
 * Decodes four-byte MPEG audio frame headers, derives frame lengths and reads the counts in Xing,
 * Info and VBRI headers. DecodeHeader turns bit fields into table entries, applies the Layer II
 * mode rule and ends in FrameByteLength, whose result decides whether the header is valid. The two
 * probes expect a header decoded this way: ProbeXingHeader needs its version and channel mode to
 * place the tag, and both copy its frame length. The tables are constant and no state is kept
 * between calls.
 */
#include "mpeg/mpeg_header.h"

#include <array>
#include <cstring>

#include "id3/id3_bytes.h"

namespace rillwerk {
namespace {

using TBitrateRow = std::array<int32_t, 15>;  // index 15 is never looked up

// ISO/IEC 11172-3, kbit/s.
constexpr TBitrateRow kMpeg1LayerI = {0,   32,  64,  96,  128, 160, 192, 224,
                                      256, 288, 320, 352, 384, 416, 448};
constexpr TBitrateRow kMpeg1LayerII = {0,   32,  48,  56,  64,  80,  96, 112,
                                       128, 160, 192, 224, 256, 320, 384};
constexpr TBitrateRow kMpeg1LayerIII = {0,   32,  40,  48,  56,  64,  80, 96,
                                        112, 128, 160, 192, 224, 256, 320};
// ISO/IEC 13818-3, lower sampling frequencies; MPEG-2.5 uses the same rows.
constexpr TBitrateRow kLsfLayerI = {0,   32,  48,  56,  64,  80,  96, 112,
                                    128, 144, 160, 176, 192, 224, 256};
constexpr TBitrateRow kLsfLayerIIandIII = {0,  8,  16, 24,  32,  40,  48, 56,
                                           64, 80, 96, 112, 128, 144, 160};

// Indexed by version - 1 and sample-rate index; index 3 is reserved.
constexpr int32_t kSamplerates[3][4] = {
    {44100, 48000, 32000, 0},
    {22050, 24000, 16000, 0},
    {11025, 12000, 8000, 0},
};

constexpr uint8_t kSyncByte0 = 0xFF;
// The sync is eleven set bits, so byte 1 needs its top three: 0xE0 passes, 0xDF does not.
constexpr uint8_t kSyncByte1Min = 0xE0;
constexpr int kBitrateIndexInvalid = 15;

// Byte 1 holds the version codes 00 = 2.5, 01 = reserved, 10 = 2, 11 = 1.
constexpr uint8_t kVersionFromCode[4] = {kMpeg25, kMpegVersionReserved, kMpeg2, kMpeg1};

// Layer II allows some bit rates only for single channel, others never for it.
constexpr int32_t kLayerIIMonoOnly[] = {32, 48, 56, 80};
constexpr int32_t kLayerIINotMono[] = {224, 256, 320, 384};

// Xing/Info: tag, 4 flag bytes, then the frame count and the byte count,
// each present when its flag is set.
constexpr size_t kXingTagSize = 4;
constexpr size_t kXingFlagsLastByte = 7;
constexpr uint8_t kXingFramesFlag = 0x01;
constexpr uint8_t kXingBytesFlag = 0x02;
constexpr size_t kXingFramesOffset = 8;
// Ends behind the frame count; the byte count gets a bounds check of its own.
constexpr size_t kXingHeaderSize = 12;
constexpr size_t kCountSize = 4;
// 4 header bytes plus the Layer III side information of 32, 17 or 9 bytes.
constexpr size_t kXingOffsets[2][2] = {
    {36, 21},  // MPEG-1: stereo modes, single channel
    {21, 13},  // MPEG-2 and 2.5
};

constexpr size_t kVbriOffset = 36;
constexpr size_t kVbriBytesOffset = 10;   // behind the tag
constexpr size_t kVbriFramesOffset = 14;  // behind the tag
constexpr size_t kVbriHeaderSize = kVbriFramesOffset + kCountSize;

// Expects a valid version and layer: a version other than kMpeg1 takes the lower-frequency rows,
// and a layer other than 1 or 2 falls through to the Layer III row.
const TBitrateRow& BitrateRow(int version, int layer) {
  if (version == kMpeg1) {
    if (layer == 1) return kMpeg1LayerI;
    if (layer == 2) return kMpeg1LayerII;
    return kMpeg1LayerIII;
  }
  return layer == 1 ? kLsfLayerI : kLsfLayerIIandIII;
}

template <size_t N>
bool Contains(const int32_t (&values)[N], int32_t value) {
  for (int32_t v : values)
    if (v == value) return true;
  return false;
}

bool LayerIIAllows(int32_t bitrate, int channelmode) {
  bool mono = channelmode == kChannelModeSingle;
  if (!mono && Contains(kLayerIIMonoOnly, bitrate)) return false;
  if (mono && Contains(kLayerIINotMono, bitrate)) return false;
  return true;
}

// Xing and VBRI count frames in four big-endian bytes.
int32_t FrameCount(const uint8_t* p) { return static_cast<int32_t>(DecodeBigEndian32(p)); }

bool Fits(TByteView bytes, size_t position, size_t count) {
  // Subtracting after the first test avoids the sum position + count, which could wrap around.
  return position <= bytes.size && count <= bytes.size - position;
}

}  // namespace

size_t XingOffset(int version, int channelmode) {
  return kXingOffsets[version == kMpeg1 ? 0 : 1][channelmode == kChannelModeSingle ? 1 : 0];
}

TMpegFrameHeader DecodeHeader(const uint8_t* bytes, size_t position) {
  const uint8_t* b = bytes + position;
  TMpegFrameHeader h;
  if (b[0] != kSyncByte0 || b[1] < kSyncByte1Min) return h;

  h.version = kVersionFromCode[(b[1] >> 3) & 0x03];
  // Layer codes run backwards: 3 gives Layer I, 1 gives Layer III, 0 gives kLayerReserved.
  h.layer = static_cast<uint8_t>(4 - ((b[1] >> 1) & 0x03));
  h.protection = (b[1] & 0x01) == 0;
  // Must come before the tables: a reserved version would index kSamplerates at -1.
  if (h.version == kMpegVersionReserved || h.layer == kLayerReserved) return h;

  int bitrateIndex = b[2] >> 4;
  // The rows hold 15 entries, so index 15 would read past the end.
  if (bitrateIndex == kBitrateIndexInvalid) return h;
  h.bitrate = BitrateRow(h.version, h.layer)[bitrateIndex];

  h.samplerate = kSamplerates[h.version - 1][(b[2] >> 2) & 0x03];
  h.padding = (b[2] & 0x02) != 0;
  h.channelmode = b[3] >> 6;
  h.extension = (b[3] >> 4) & 0x03;
  h.copyright = (b[3] & 0x08) != 0;
  h.original = (b[3] & 0x04) != 0;
  h.emphasis = b[3] & 0x03;

  // framelength stays 0 here, unlike the kInvalidFrameLength below.
  if (h.layer == 2 && !LayerIIAllows(h.bitrate, h.channelmode)) return h;

  int32_t length = FrameByteLength(h.version, h.layer, h.padding, h.samplerate, h.bitrate);
  // Sample-rate index 3 gives -1 and unpadded free format gives 0.
  if (length < 1) {
    h.framelength = kInvalidFrameLength;
    return h;
  }
  // The longest length the tables allow is 2881 bytes (Layer II, 160 kbit/s, 8000 Hz, padded), so
  // the cast loses nothing and cannot yield kInvalidFrameLength.
  h.framelength = static_cast<uint16_t>(length);
  h.valid = true;
  return h;
}

int32_t FrameByteLength(int version, int layer, bool padding, int32_t samplerate, int32_t bitrate) {
  if (samplerate == 0) return -1;
  const int64_t bits = int64_t{1000} * bitrate;
  const int32_t pad = padding ? 1 : 0;
  if (layer == 1) return static_cast<int32_t>((12 * bits / samplerate + pad) * 4);
  // 128 kbit/s at 44100 Hz: 18432000 / 44100 truncates to 417, or 418 padded.
  if (layer == 2 || version == kMpeg1) return static_cast<int32_t>(144 * bits / samplerate + pad);
  return static_cast<int32_t>(72 * bits / samplerate + pad);
}

int32_t ShortestFrameLength(int version, int layer, int32_t samplerate) {
  constexpr int kLowestBitrateIndex = 1;
  return FrameByteLength(version, layer, false, samplerate,
                         BitrateRow(version, layer)[kLowestBitrateIndex]);
}

int32_t LongestFrameLength(int version, int layer, int32_t samplerate) {
  constexpr int kHighestBitrateIndex = 14;
  return FrameByteLength(version, layer, true, samplerate,
                         BitrateRow(version, layer)[kHighestBitrateIndex]);
}

TVbrHeaderInfo ProbeXingHeader(const TMpegFrameHeader& header, TByteView bytes, size_t position) {
  TVbrHeaderInfo info;
  size_t at = position + XingOffset(header.version, header.channelmode);
  // A sum below position means that the addition wrapped.
  if (at < position || !Fits(bytes, at, kXingHeaderSize)) return info;
  const uint8_t* tag = bytes.data + at;
  bool xing = std::memcmp(tag, "Xing", kXingTagSize) == 0;
  bool infoTag = std::memcmp(tag, "Info", kXingTagSize) == 0;
  if (!xing && !infoTag) return info;
  const bool counted = (tag[kXingFlagsLastByte] & kXingFramesFlag) != 0;
  info.frames = counted ? FrameCount(tag + kXingFramesOffset) : 0;
  // The byte count moves up when there is no frame count: at + 12 with one, at + 8 without.
  const size_t bytesAt = at + kXingFramesOffset + (counted ? kCountSize : 0);
  // A byte count that is cut off leaves bytes at 0 but keeps the frame count.
  if ((tag[kXingFlagsLastByte] & kXingBytesFlag) && Fits(bytes, bytesAt, kCountSize))
    info.bytes = DecodeBigEndian32(bytes.data + bytesAt);
  info.present = true;
  info.counted = counted;
  info.framelength = header.framelength;
  info.vbr = xing;
  // A count with its top bit set turns negative and is neither found nor zerocount.
  info.found = info.frames > 0;
  info.zerocount = info.frames == 0;
  return info;
}

TVbrHeaderInfo ProbeVbriHeader(const TMpegFrameHeader& header, TByteView bytes, size_t position) {
  TVbrHeaderInfo info;
  // Set before the checks, so vbr alone does not show that a tag was there.
  info.vbr = true;
  size_t at = position + kVbriOffset;
  if (at < position || !Fits(bytes, at, kVbriHeaderSize)) return info;
  const uint8_t* tag = bytes.data + at;
  if (std::memcmp(tag, "VBRI", 4) != 0) return info;
  info.frames = FrameCount(tag + kVbriFramesOffset);
  info.bytes = DecodeBigEndian32(tag + kVbriBytesOffset);
  // Unlike in ProbeXingHeader, a count of 0 is still found.
  info.found = true;
  info.present = true;
  info.framelength = header.framelength;
  return info;
}

uint8_t VersionOfSamplerate(int32_t samplerate) {
  for (uint8_t version : {kMpeg1, kMpeg2, kMpeg25}) {
    // Reserved entries are 0 and must not match a samplerate of 0.
    for (int32_t rate : kSamplerates[version - 1])
      if (rate != 0 && rate == samplerate) return version;
  }
  return kMpegVersionReserved;
}

std::vector<int32_t> LayerIIIBitrates(uint8_t version) {
  // BitrateRow would hand a reserved version the lower-frequency row.
  if (version != kMpeg1 && version != kMpeg2 && version != kMpeg25) return {};
  const TBitrateRow& row = BitrateRow(version, 3);
  return std::vector<int32_t>(row.begin() + 1, row.end());
}

}  // namespace rillwerk

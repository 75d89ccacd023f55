/// @file
/// MPEG audio frame headers and the VBR headers ("Xing", "Info", "VBRI")
/// that an encoder may put into the first frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rillwerk {

constexpr size_t kMpegHeaderSize = 4;  ///< bytes of a frame header

/// Version as stored in TMpegFrameHeader / TMpegInfo.
constexpr uint8_t kMpegVersionReserved = 0;
constexpr uint8_t kMpeg1 = 1;   ///< MPEG-1 (32, 44.1, 48 kHz)
constexpr uint8_t kMpeg2 = 2;   ///< MPEG-2 (16, 22.05, 24 kHz)
constexpr uint8_t kMpeg25 = 3;  ///< MPEG-2.5 (8, 11.025, 12 kHz)

constexpr uint8_t kLayerReserved = 4;      ///< the layer of the reserved bits (layers are 1 to 3)
constexpr uint8_t kChannelModeSingle = 3;  ///< the channel mode of mono audio
constexpr uint16_t kInvalidFrameLength = 0xFFFF;  ///< the length of a header that is no frame's
/// Bytes per second of audio at one kbit/s (1000 bit / 8).
constexpr int64_t kBytesPerKbitSecond = 125;

/// The fields of one MPEG audio frame header.
struct TMpegFrameHeader {
  uint8_t version = 0;       ///< kMpeg1, kMpeg2, kMpeg25 or kMpegVersionReserved
  uint8_t layer = 0;         ///< 1 to 3, kLayerReserved
  bool protection = false;   ///< a CRC follows the header
  int32_t bitrate = 0;       ///< kbit/s
  int32_t samplerate = 0;    ///< Hz
  uint8_t channelmode = 0;   ///< 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  uint8_t extension = 0;     ///< the mode extension of joint stereo
  bool copyright = false;    ///< the copyright bit
  bool original = false;     ///< the original bit
  uint8_t emphasis = 0;      ///< the emphasis field
  bool padding = false;      ///< the frame has a padding slot
  uint16_t framelength = 0;  ///< bytes
  bool valid = false;        ///< the four bytes are a frame header
};

/// What a VBR header in the first frame says.
struct TVbrHeaderInfo {
  int32_t frames = 0;       ///< the frames it counts
  int32_t framelength = 0;  ///< of the frame that holds the VBR header
  bool vbr = false;         ///< "Xing" or "VBRI": a variable bit rate
  bool found = false;       ///< a header with a usable frame count
  bool zerocount = false;   ///< "Xing"/"Info" present, frame count absent or 0
  bool present = false;     ///< the tag stands in the frame, whatever its count
  bool counted = false;     ///< its flags say that a frame count follows
  uint32_t bytes = 0;       ///< the stream's bytes as the header counts them; 0 when it does not
};

/// The bytes a header or probe may look at: `size` bytes from `data`.
struct TByteView {
  const uint8_t* data = nullptr;  ///< the first byte
  size_t size = 0;                ///< how many
};

/// Decodes the four bytes at `position`; the caller makes sure they exist.
TMpegFrameHeader DecodeHeader(const uint8_t* bytes, size_t position);

/// Bytes of one frame; below 1 when the values describe no valid frame.
int32_t FrameByteLength(int version, int layer, bool padding, int32_t samplerate, int32_t bitrate);

/// Bytes of the shortest frame of this version, layer and sample rate: the
/// lowest bit rate, unpadded. Below 1 for a sample rate of 0.
int32_t ShortestFrameLength(int version, int layer, int32_t samplerate);
/// Bytes of the longest: the highest bit rate, padded.
int32_t LongestFrameLength(int version, int layer, int32_t samplerate);

/// Both probes look at the frame whose header starts at `position` in `bytes`;
/// a tag that does not lie wholly inside `bytes` is not found.
TVbrHeaderInfo ProbeXingHeader(const TMpegFrameHeader& header, TByteView bytes, size_t position);
/// The VBRI header (Fraunhofer's encoder) of that frame.
TVbrHeaderInfo ProbeVbriHeader(const TMpegFrameHeader& header, TByteView bytes, size_t position);

/// Offset of the "Xing"/"Info" tag from the frame's first header byte.
size_t XingOffset(int version, int channelmode);

/// The MPEG version whose sample rates include `samplerate` (kMpeg1, kMpeg2,
/// kMpeg25); kMpegVersionReserved for a rate of none.
uint8_t VersionOfSamplerate(int32_t samplerate);

/// The Layer III bit rates of `version` in kbit/s, ascending, free format
/// left out; none for a reserved version.
std::vector<int32_t> LayerIIIBitrates(uint8_t version);

}  // namespace rillwerk

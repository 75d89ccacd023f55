#include "convert/encoderrate.h"

#include <vector>

#include "mpeg/mpeg_header.h"

namespace sondrel {
namespace {

// At 8000 to 12000 Hz the encoder (LAME, behind ffmpeg's mp3 encoder) makes
// nothing above 64 kbit/s, though the format allows up to 160: asked for
// more, it makes 64 (measured with ffmpeg 5.1).
constexpr int32_t kHoechsteBitrateMpeg25 = 64;

}  // namespace

int32_t EncoderBitrate(int32_t bitrate, int32_t samplerate) {
  const uint8_t version = rillwerk::VersionOfSamplerate(samplerate);
  std::vector<int32_t> raten = rillwerk::LayerIIIBitrates(version);
  if (version == rillwerk::kMpeg25) {
    while (!raten.empty() && raten.back() > kHoechsteBitrateMpeg25) raten.pop_back();
  }
  if (raten.empty()) return bitrate;
  for (int32_t rate : raten)
    if (rate >= bitrate) return rate;
  return raten.back();
}

}  // namespace sondrel

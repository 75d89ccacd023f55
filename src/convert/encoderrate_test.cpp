#include "convert/encoderrate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/konvertierung.h"
#include "helpers/audio_fixtures.h"
#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"
#include "mpeg/frame_walk.h"
#include "mpeg/mpeg_header.h"
#include "platform/stream.h"

namespace sondrel {
namespace {

// The header of the first audio frame, behind the one holding the Info header.
rillwerk::TMpegFrameHeader ZweiterRahmen(const std::string& datei) {
  platform::TFileStream stream(datei, platform::TFileMode::fmOpenRead);
  const rillwerk::TFrameWalk walk = rillwerk::WalkFrames(stream);
  const std::vector<uint8_t> bytes = testhelpers::ReadBytes(datei);
  if (walk.firstFrame < 0) return {};
  const auto erster = static_cast<size_t>(walk.firstFrame);
  const size_t zweiter = erster + rillwerk::DecodeHeader(bytes.data(), erster).framelength;
  if (zweiter + rillwerk::kMpegHeaderSize > bytes.size()) return {};
  return rillwerk::DecodeHeader(bytes.data(), zweiter);
}

TEST(EncoderBitrate, IsTheLowestRateNotBelowTheTargetOrTheHighest) {
  const struct {
    int32_t ziel;
    int32_t samplerate;
    int32_t rate;
  } faelle[] = {
      // VBR averages, as the files of a group have them.
      {44, 44100, 48},
      {62, 44100, 64},
      {68, 44100, 80},
      {107, 44100, 112},
      {129, 48000, 160},
      {31, 32000, 32},
      {1, 44100, 32},
      // Layer III rates stay.
      {32, 44100, 32},
      {128, 44100, 128},
      {320, 48000, 320},
      {8, 22050, 8},
      {144, 24000, 144},
      {160, 16000, 160},
      {8, 8000, 8},
      {64, 11025, 64},
      // Layer I and II rates that Layer III lacks.
      {144, 44100, 160},
      {384, 48000, 320},
      {448, 32000, 320},
      {176, 22050, 160},
      {256, 16000, 160},
      // At 8000 to 12000 Hz the encoder goes no higher than 64.
      {65, 12000, 64},
      {160, 11025, 64},
      {37, 8000, 40},
      // No MPEG sample rate: nothing to choose from.
      {107, 44000, 107},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(EncoderBitrate(f.ziel, f.samplerate), f.rate) << f.ziel << " " << f.samplerate;
}

// What the encoder really makes, asked as a conversion asks it: every Layer
// III rate of a sample rate's version that the choice gives is made as it
// is, and every one it never gives is not.
TEST(EncoderBitrate, GivesExactlyTheRatesTheEncoderMakes) {
  SKIP_WITHOUT_TOOL("ffmpeg");
  testhelpers::TTempFolder ordner{"sondrel-encoderrate"};
  testhelpers::TSoundSpec ton;
  ton.seconds = 0.1;
  const std::string quelle = testhelpers::MakeWave(ordner.File("ton.wav"), ton);
  ASSERT_FALSE(quelle.empty());
  const std::string ziel = ordner.File("ziel.mp3");
  for (int32_t samplerate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}) {
    for (int32_t gefragt : rillwerk::LayerIIIBitrates(rillwerk::VersionOfSamplerate(samplerate))) {
      SCOPED_TRACE(std::to_string(gefragt) + " kbit/s at " + std::to_string(samplerate) + " Hz");
      std::vector<std::string> argumente =
          EncoderArgumente("ffmpeg", quelle, ziel, gefragt, samplerate);
      argumente.insert(argumente.begin() + 1, {"-nostdin", "-v", "error"});
      ASSERT_EQ(testhelpers::RunTool(argumente).status, 0);
      const rillwerk::TMpegFrameHeader kopf = ZweiterRahmen(ziel);
      ASSERT_TRUE(kopf.valid);
      EXPECT_EQ(kopf.layer, 3);
      EXPECT_EQ(kopf.samplerate, samplerate);
      EXPECT_EQ(EncoderBitrate(gefragt, samplerate) == gefragt, kopf.bitrate == gefragt)
          << kopf.bitrate;
    }
  }
}

}  // namespace
}  // namespace sondrel

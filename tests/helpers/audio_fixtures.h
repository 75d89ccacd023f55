// Real MP3/MP2 files for tests, made at test time by the installed encoders
// (ffmpeg, lame, twolame). A test that needs one skips without it:
// SKIP_WITHOUT_TOOL("lame") from helpers/tools.h.
#pragma once

#include <string>
#include <vector>

namespace testhelpers {

// The sound that is encoded: a beeping sine, or pink noise (which makes a
// VBR encoder vary its frames).
enum class TSound { Sine, Noise };

struct TSoundSpec {
  int samplerate = 44100;
  int channels = 2;
  double seconds = 3.0;
  TSound sound = TSound::Sine;
};

// A 16-bit PCM WAVE file of the sound. Empty on failure.
std::string MakeWave(const std::string& path, const TSoundSpec& recipe);

// Each returns `path` once the encoder has written it, or "" when it failed.
// `args` are the encoder's own options (bit rate, mode, ...).
// ffmpeg -f lavfi -i <sound> -ac <channels> <args> <path>
std::string EncodeWithFfmpeg(const std::string& path, const TSoundSpec& recipe,
                             const std::vector<std::string>& args);
// lame --quiet <args> <wave> <path>
std::string EncodeWithLame(const std::string& path, const TSoundSpec& recipe,
                           const std::vector<std::string>& args);
// twolame --quiet <args> <wave> <path>
std::string EncodeWithTwolame(const std::string& path, const TSoundSpec& recipe,
                              const std::vector<std::string>& args);

}  // namespace testhelpers

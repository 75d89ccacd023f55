// Real MP3/MP2 files for tests, made at test time by the installed encoders
// (ffmpeg, lame, twolame) in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace audiofixtures {

// A folder of its own below the system's temporary folder, removed with
// everything in it when the object goes.
class TTempFolder {
 public:
  explicit TTempFolder(const std::string& prefix = "sondrel");
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

bool ToolAvailable(const std::string& tool);

// Runs the program with its arguments, each passed as one word; its output
// is discarded. True when it exits with status 0.
bool RunTool(const std::vector<std::string>& argv);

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
std::string EncodeWithFfmpeg(const std::string& path, const TSoundSpec& recipe, const std::vector<std::string>& args);
// lame --quiet <args> <wave> <path>
std::string EncodeWithLame(const std::string& path, const TSoundSpec& recipe, const std::vector<std::string>& args);
// twolame --quiet <args> <wave> <path>
std::string EncodeWithTwolame(const std::string& path, const TSoundSpec& recipe, const std::vector<std::string>& args);

std::vector<uint8_t> ReadWholeFile(const std::string& path);

}  // namespace audiofixtures

// Skips the running test when an encoder is not installed.
#define SKIP_WITHOUT_TOOL(tool)                                                           \
  do {                                                                                    \
    if (!audiofixtures::ToolAvailable(tool)) GTEST_SKIP() << tool << " is not installed"; \
  } while (0)

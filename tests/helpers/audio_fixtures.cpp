/*
 * Makes test audio by running command-line encoders through RunTool. ffmpeg synthesises the sound
 * from a lavfi source string; the lame and twolame paths first have it rendered to a temporary
 * WAVE beside the target, encode that and remove it. Success takes both an exit status of 0 and a
 * file at the path, and failure comes back as an empty string.
 */
#include "helpers/audio_fixtures.h"

#include <filesystem>
#include <sstream>

#include "helpers/tools.h"

namespace testhelpers {
namespace {

namespace fs = std::filesystem;

// The default spec gives "sine=frequency=440:beep_factor=3:sample_rate=44100:duration=3", as the
// stream prints 3.0 as 3. The fixed seed makes the noise repeatable from run to run.
std::string LavfiSource(const TSoundSpec& recipe) {
  std::ostringstream s;
  if (recipe.sound == TSound::Sine)
    s << "sine=frequency=440:beep_factor=3:sample_rate=" << recipe.samplerate;
  else
    s << "anoisesrc=color=pink:amplitude=0.4:seed=7:sample_rate=" << recipe.samplerate;
  s << ":duration=" << recipe.seconds;
  return s.str();
}

// && binds tighter than ?:, so a failed run gives an empty string even when it left a partial file
// behind.
std::string IfWritten(const std::string& path, bool ok) {
  return ok && fs::exists(path) ? path : std::string();
}

std::string EncodeWave(const char* encoder, const std::string& path, const TSoundSpec& recipe,
                       const std::vector<std::string>& args) {
  // A target "a.mp3" uses "a.mp3.wav" in the same folder, overwriting a file of that name.
  std::string wave = MakeWave(path + ".wav", recipe);
  if (wave.empty()) return {};
  std::vector<std::string> argv = {encoder, "--quiet"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(wave);
  argv.push_back(path);
  const bool ok = RunTool(argv).status == 0;
  // With an error_code a failed removal doesn't throw, and the result depends on the encoder
  // alone.
  std::error_code ec;
  fs::remove(wave, ec);
  return IfWritten(path, ok);
}

}  // namespace

std::string MakeWave(const std::string& path, const TSoundSpec& recipe) {
  const bool ok =
      RunTool({"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i", LavfiSource(recipe),
               "-ac", std::to_string(recipe.channels), "-c:a", "pcm_s16le", path})
          .status == 0;
  return IfWritten(path, ok);
}

std::string EncodeWithFfmpeg(const std::string& path, const TSoundSpec& recipe,
                             const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ffmpeg",
                                   "-nostdin",
                                   "-y",
                                   "-v",
                                   "error",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   LavfiSource(recipe),
                                   "-ac",
                                   std::to_string(recipe.channels)};
  // ffmpeg applies options to the file named after them, so these must stand between the input and
  // the path.
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(path);
  return IfWritten(path, RunTool(argv).status == 0);
}

std::string EncodeWithLame(const std::string& path, const TSoundSpec& recipe,
                           const std::vector<std::string>& args) {
  return EncodeWave("lame", path, recipe, args);
}

std::string EncodeWithTwolame(const std::string& path, const TSoundSpec& recipe,
                              const std::vector<std::string>& args) {
  return EncodeWave("twolame", path, recipe, args);
}

}  // namespace testhelpers

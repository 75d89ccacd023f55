#include "helpers/audio_fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace audiofixtures {
namespace {

namespace fs = std::filesystem;

std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string LavfiSource(const TSoundSpec& recipe) {
  std::ostringstream s;
  if (recipe.sound == TSound::Sine)
    s << "sine=frequency=440:beep_factor=3:sample_rate=" << recipe.samplerate;
  else
    s << "anoisesrc=color=pink:amplitude=0.4:seed=7:sample_rate=" << recipe.samplerate;
  s << ":duration=" << recipe.seconds;
  return s.str();
}

std::string IfWritten(const std::string& path, bool ok) { return ok && fs::exists(path) ? path : std::string(); }

std::string EncodeWave(const char* encoder, const std::string& path, const TSoundSpec& recipe,
                       const std::vector<std::string>& args) {
  std::string wave = MakeWave(path + ".wav", recipe);
  if (wave.empty()) return {};
  std::vector<std::string> argv = {encoder, "--quiet"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(wave);
  argv.push_back(path);
  bool ok = RunTool(argv);
  std::error_code ec;
  fs::remove(wave, ec);
  return IfWritten(path, ok);
}

}  // namespace

TTempFolder::TTempFolder(const std::string& prefix) {
  std::random_device rd;
  std::mt19937_64 gen(rd());
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    fs::path p = fs::temp_directory_path() / (prefix + "_" + std::to_string(gen() % 1000000000));
    std::error_code ec;
    if (fs::create_directory(p, ec)) path_ = p.string();
  }
  if (path_.empty()) throw std::runtime_error("cannot create a temporary folder");
}

TTempFolder::~TTempFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

bool ToolAvailable(const std::string& tool) {
  return std::system(("command -v " + ShellQuote(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

bool RunTool(const std::vector<std::string>& argv) {
  std::string command;
  for (const std::string& a : argv) command += ShellQuote(a) + " ";
  command += "</dev/null >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string MakeWave(const std::string& path, const TSoundSpec& recipe) {
  bool ok = RunTool({"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i", LavfiSource(recipe), "-ac",
                     std::to_string(recipe.channels), "-c:a", "pcm_s16le", path});
  return IfWritten(path, ok);
}

std::string EncodeWithFfmpeg(const std::string& path, const TSoundSpec& recipe, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i", LavfiSource(recipe),
                                   "-ac", std::to_string(recipe.channels)};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(path);
  return IfWritten(path, RunTool(argv));
}

std::string EncodeWithLame(const std::string& path, const TSoundSpec& recipe, const std::vector<std::string>& args) {
  return EncodeWave("lame", path, recipe, args);
}

std::string EncodeWithTwolame(const std::string& path, const TSoundSpec& recipe, const std::vector<std::string>& args) {
  return EncodeWave("twolame", path, recipe, args);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace audiofixtures

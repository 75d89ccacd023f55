#include "helpers/tag_tools.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tagtools {
namespace {

std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

}  // namespace

std::string Run(const std::vector<std::string>& args, int* status) {
  std::string command;
  for (const auto& arg : args) command += Quote(arg) + " ";
  command += "2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + args.front());
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int rc = ::pclose(pipe);
  if (status) *status = rc;
  return out;
}

std::string Python(const std::string& script, const std::vector<std::string>& args, int* status) {
  std::vector<std::string> all = {"/usr/bin/python3", "-c", script};
  all.insert(all.end(), args.begin(), args.end());
  return Run(all, status);
}

std::vector<std::string> MutagenValues(const std::string& path,
                                       const std::vector<std::string>& expressions) {
  static const char kScript[] = R"(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
for e in sys.argv[2:]:
    v = eval(e, {'t': t})
    if isinstance(v, str):
        v = v.encode('utf-8')
    elif not isinstance(v, bytes):
        v = str(v).encode()
    print(v.hex())
)";
  std::vector<std::string> args{path};
  args.insert(args.end(), expressions.begin(), expressions.end());
  int status = -1;
  std::istringstream out(Python(kScript, args, &status));
  std::vector<std::string> values;
  if (status != 0) return values;
  std::string line;
  while (std::getline(out, line)) {
    std::string value;
    for (size_t i = 0; i + 1 < line.size(); i += 2)
      value += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
    values.push_back(value);
  }
  return values;
}

bool MakeMp3(const std::string& path, double seconds) {
  int status = -1;
  Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
       "sine=frequency=440:duration=" + std::to_string(seconds), "-c:a", "libmp3lame", "-b:a",
       "64k", "-id3v2_version", "0", "-y", path},
      &status);
  return status == 0 && std::filesystem::exists(path);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint64_t Digest(const uint8_t* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

uint64_t Digest(const std::vector<uint8_t>& bytes, size_t from) {
  if (from > bytes.size()) from = bytes.size();
  return Digest(bytes.data() + from, bytes.size() - from);
}

TempDir::TempDir() {
  std::random_device random;
  auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << "sondrel-tag-" << std::hex << random();
    auto dir = base / name.str();
    if (std::filesystem::create_directory(dir)) {
      path_ = dir.string() + "/";
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tagtools

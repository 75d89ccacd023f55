// Running the peer tools of the tag tests: ffmpeg makes MP3 audio, mid3v2,
// eyeD3, id3v2 and mutagen (through Debian's python3) tag and read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tagtools {

// Runs `args` (no shell involved in their meaning: every argument is quoted)
// and returns its standard output; `status` receives the exit status.
std::string Run(const std::vector<std::string>& args, int* status = nullptr);

// Runs a Python script with /usr/bin/python3 (which has mutagen); the
// arguments are available as sys.argv[1:]. Standard output is returned.
std::string Python(const std::string& script, const std::vector<std::string>& args = {},
                   int* status = nullptr);

// Values read by mutagen from the ID3v2 tag of `path` (loaded without
// translation to version 2.4): each expression is evaluated with the tag as
// `t` and gives a text (UTF-8) or bytes. Empty when mutagen fails.
std::vector<std::string> MutagenValues(const std::string& path,
                                       const std::vector<std::string>& expressions);

// Makes `seconds` of a sine tone as an MP3 file without any tag.
bool MakeMp3(const std::string& path, double seconds = 1.0);

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// A 64-bit FNV-1a digest, for comparing audio before and after a write.
uint64_t Digest(const uint8_t* data, size_t size);
uint64_t Digest(const std::vector<uint8_t>& bytes, size_t from = 0);

// A fresh folder below the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }  // with trailing '/'
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

}  // namespace tagtools

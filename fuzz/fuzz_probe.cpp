// The same bytes as a file, read in full and probed: the probe skips the
// ID3v2 tag's body and reads ahead little, and must still tell exactly what
// the full read tells.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "mpeg/mp3_file.h"

using namespace rillwerk;

namespace {

// The name is drawn once per process and reused for every input; the random number keeps fuzzers
// running side by side off each other's file.
const std::string& ScratchFile() {
  static const std::string path =
      (std::filesystem::temp_directory_path() /
       ("fuzz_probe-" + std::to_string(std::random_device{}()) + ".mp3"))
          .string();
  return path;
}

void Check(bool same, const char* what) {
  if (!same) {
    std::fprintf(stderr, "probe and full read differ: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ScratchFile();
  {
    // The inner block closes the stream, so all bytes are in the file before the two reads open
    // it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TMP3File full;
  TMP3File probe;
  const TAudioError fullResult = full.ReadFromFile(path);
  const TAudioError probeResult = probe.ProbeFile(path);
  // Removed before the checks, because a failed check aborts and would leave the file behind.
  std::filesystem::remove(path);

  // The full read can fail inside the tag body that the probe skips, so only then may the probe
  // report success instead. The reverse is not accepted: a full read without error and a probe
  // with MP3ERR_StreamRead abort.
  const bool bodyFailed = fullResult == MP3ERR_StreamRead || fullResult == Mp3ERR_Unclassified;
  Check(probeResult == fullResult || (bodyFailed && probeResult == FileErr_None), "result");
  // The values are compared after failed reads too, so both ways must also leave the same state
  // behind on an error.
  Check(probe.Valid() == full.Valid(), "Valid");
  Check(probe.Bitrate() == full.Bitrate(), "Bitrate");
  Check(probe.Samplerate() == full.Samplerate(), "Samplerate");
  Check(probe.Duration() == full.Duration(), "Duration");
  Check(probe.Channels() == full.Channels(), "Channels");
  Check(probe.FileSize() == full.FileSize(), "FileSize");
  const TMpegInfo& a = probe.MpegInfo();
  const TMpegInfo& b = full.MpegInfo();
  Check(a.FirstHeaderPosition() == b.FirstHeaderPosition(), "FirstHeaderPosition");
  Check(a.Frames() == b.Frames() && a.Vbr() == b.Vbr() && a.Version() == b.Version() &&
            a.Layer() == b.Layer(),
        "MPEG information");
  // For ID3v2 only presence and size are compared, since the probe does not read the body; the
  // ID3v1 title must match as well.
  Check(probe.ID3v2Tag().Exists() == full.ID3v2Tag().Exists() &&
            probe.ID3v2TagSize() == full.ID3v2TagSize(),
        "ID3v2 tag size");
  Check(probe.ID3v1TagSize() == full.ID3v1TagSize() &&
            probe.ID3v1Tag().Title() == full.ID3v1Tag().Title(),
        "ID3v1 tag");
  return 0;
}

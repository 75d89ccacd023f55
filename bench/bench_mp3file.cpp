// How fast TMP3File::ReadFromFile probes MP3 files for validity, bit rate and
// sample rate, next to TagLib doing the same on the same files in the same run.
//
// The corpus: 2,000 copies of a few seconds of audio, half of them with a
// small text tag, half with a 300 KB cover picture in the ID3v2 tag.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "mpeg/mp3_file.h"

#ifdef HAVE_TAGLIB
#include <taglib/mpegfile.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kFilesPerHalf = 1000;
constexpr size_t kPictureBytes = 300 * 1024;

struct TCorpus {
  fs::path folder;
  std::vector<std::string> plain;
  std::vector<std::string> picture;
};

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

void WritePicture(const fs::path& path) {
  std::vector<char> bytes(kPictureBytes);
  std::mt19937 random(42);
  for (auto& b : bytes) b = static_cast<char>(random());
  const char jpegStart[] = {'\xFF', '\xD8', '\xFF', '\xE0', 0, 0x10, 'J', 'F', 'I', 'F', 0};
  std::copy(std::begin(jpegStart), std::end(jpegStart), bytes.begin());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Encodes once, tags two templates with real tools, then copies them.
bool MakeCorpus(TCorpus& corpus) {
  std::random_device seed;
  corpus.folder = fs::temp_directory_path() / ("sondrel-bench-" + std::to_string(seed()));
  fs::create_directories(corpus.folder);
  const fs::path audio = corpus.folder / "audio.mp3";
  const fs::path plain = corpus.folder / "plain.mp3";
  const fs::path cover = corpus.folder / "cover.mp3";
  const fs::path jpeg = corpus.folder / "cover.jpg";
  if (!Shell("ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=440:duration=4 "
             "-ac 2 -ar 44100 -c:a libmp3lame -b:a 128k -id3v2_version 0 -y " + Quote(audio))) {
    return false;
  }
  fs::copy_file(audio, plain);
  if (!Shell("mid3v2 -t 'A title' -a 'An artist' -A 'An album' -y 2020 -T 1 -g Rock " +
             Quote(plain))) {
    return false;
  }
  fs::copy_file(plain, cover);
  WritePicture(jpeg);
  if (!Shell("eyeD3 -Q --add-image " + Quote(jpeg) + ":FRONT_COVER:Cover " + Quote(cover) +
             " >/dev/null")) {
    return false;
  }
  for (int i = 0; i < kFilesPerHalf; ++i) {
    const std::string n = std::to_string(i);
    corpus.plain.push_back((corpus.folder / ("plain-" + n + ".mp3")).string());
    corpus.picture.push_back((corpus.folder / ("picture-" + n + ".mp3")).string());
    fs::copy_file(plain, corpus.plain.back());
    fs::copy_file(cover, corpus.picture.back());
  }
  return true;
}

struct TProbe {
  bool valid = false;
  int bitrate = 0;
  int samplerate = 0;
};

TProbe ProbeRillwerk(const std::string& path) {
  rillwerk::TMP3File file;
  file.ReadFromFile(path);
  return {file.Valid(), file.Bitrate(), file.Samplerate()};
}

#ifdef HAVE_TAGLIB
TProbe ProbeTagLib(const std::string& path) {
  TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Fast);
  const auto* properties = file.audioProperties();
  if (!file.isValid() || !properties) return {};
  return {true, properties->bitrate(), properties->sampleRate()};
}
#endif

template <typename Probe>
void ProbeAll(benchmark::State& state, const std::vector<std::string>* files, Probe probe) {
  for (auto _ : state) {
    int valid = 0;
    for (const auto& path : *files) {
      const TProbe p = probe(path);
      valid += p.valid && p.bitrate > 0 && p.samplerate > 0;
      benchmark::DoNotOptimize(p);
    }
    if (valid != static_cast<int>(files->size())) {
      state.SkipWithError("a file of the corpus was not recognised");
      break;
    }
  }
  state.counters["files_per_second"] = benchmark::Counter(
      static_cast<double>(files->size()), benchmark::Counter::kIsIterationInvariantRate);
}

// Prints the usual table and keeps the rates for the comparison at the end.
class TRateReporter : public benchmark::ConsoleReporter {
 public:
  // Plain text: the output usually goes into a file or a report.
  TRateReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      const auto it = run.counters.find("files_per_second");
      if (!run.error_occurred && it != run.counters.end()) {
        rates_[run.benchmark_name()] = it->second.value;
      }
    }
  }

  void PrintComparison(std::ostream& out) const {
    for (const char* half : {"plain", "picture"}) {
      const auto ours = Rate(std::string("rillwerk/") + half);
      const auto theirs = Rate(std::string("taglib/") + half);
      out << half << ": rillwerk " << static_cast<long>(ours) << " files/s, taglib "
          << static_cast<long>(theirs) << " files/s";
      if (ours > 0 && theirs > 0) out << ", ratio " << ours / theirs;
      out << "\n";
    }
  }

 private:
  double Rate(const std::string& prefix) const {
    for (const auto& [name, rate] : rates_) {
      if (name.rfind(prefix, 0) == 0) return rate;
    }
    return 0;
  }
  std::map<std::string, double> rates_;
};

// Both libraries must see the same thing before their speed means anything.
int CompareResults(const TCorpus& corpus) {
  int disagreements = 0;
  for (const auto* half : {&corpus.plain, &corpus.picture}) {
    for (const auto& path : *half) {
      const TProbe ours = ProbeRillwerk(path);
#ifdef HAVE_TAGLIB
      const TProbe theirs = ProbeTagLib(path);
      // The average of a file with a VBR header may round one kbit/s apart:
      // here it comes from the bytes behind the header's frame, in TagLib
      // from the byte count stored in the header.
      if (ours.valid != theirs.valid || ours.samplerate != theirs.samplerate ||
          std::abs(ours.bitrate - theirs.bitrate) > 1) {
        if (disagreements++ == 0) {
          std::cerr << path << ": rillwerk " << ours.bitrate << "/" << ours.samplerate
                    << ", taglib " << theirs.bitrate << "/" << theirs.samplerate << "\n";
        }
      }
#else
      disagreements += !ours.valid;
#endif
    }
  }
  return disagreements;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TCorpus corpus;
  if (!MakeCorpus(corpus)) {
    std::cerr << "cannot make the corpus (ffmpeg, mid3v2 and eyeD3 are needed)\n";
    return 1;
  }
  // Also brings every file into the page cache before anything is timed.
  const int disagreements = CompareResults(corpus);
  std::cout << "files whose results differ between the libraries: " << disagreements << "\n";

  for (const auto& [half, files] :
       {std::pair{"plain", &corpus.plain}, std::pair{"picture", &corpus.picture}}) {
    benchmark::RegisterBenchmark((std::string("rillwerk/") + half).c_str(),
                                 [files = files](benchmark::State& s) { ProbeAll(s, files, ProbeRillwerk); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#ifdef HAVE_TAGLIB
    benchmark::RegisterBenchmark((std::string("taglib/") + half).c_str(),
                                 [files = files](benchmark::State& s) { ProbeAll(s, files, ProbeTagLib); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#endif
  }
  TRateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintComparison(std::cout);
  benchmark::Shutdown();

  std::error_code ignored;
  fs::remove_all(corpus.folder, ignored);
  return 0;
}

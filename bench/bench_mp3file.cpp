// How fast TMP3File::ReadFromFile (the full read) and TMP3File::ProbeFile (the
// walk's probe) find validity, bit rate and sample rate of MP3 files, and how
// many bytes each reads per file, next to TagLib doing the same on the same
// files in the same run.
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
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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
             "-ac 2 -ar 44100 -c:a libmp3lame -b:a 128k -id3v2_version 0 -y " +
             Quote(audio))) {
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

TProbe ProbeRillwerkWalk(const std::string& path) {
  rillwerk::TMP3File file;
  file.ProbeFile(path);
  return {file.Valid(), file.Bitrate(), file.Samplerate()};
}

// What the process has read so far (rchar of /proc/self/io: every byte a
// read call returned, whether from the disk or the page cache); -1 when unknown.
long long BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

template <typename Probe>
double BytesPerFile(const std::vector<std::string>& files, Probe probe) {
  const long long before = BytesReadSoFar();
  for (const auto& path : files) {
    const TProbe p = probe(path);
    benchmark::DoNotOptimize(p);
  }
  const long long after = BytesReadSoFar();
  if (before < 0 || after < 0 || files.empty()) return -1;
  return static_cast<double>(after - before) / static_cast<double>(files.size());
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
        FRates[run.benchmark_name()] = it->second.value;
      }
    }
  }

  void PrintComparison(std::ostream& out) const {
    for (const char* half : {"plain", "picture"}) {
      const auto full = Rate(std::string("rillwerk/") + half);
      const auto walk = Rate(std::string("probe/") + half);
      out << half << ": full read " << static_cast<long>(full) << " files/s, probe "
          << static_cast<long>(walk) << " files/s";
      if (full > 0 && walk > 0) out << ", ratio " << walk / full;
      out << "\n";
    }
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
    for (const auto& [name, rate] : FRates) {
      if (name.rfind(prefix, 0) == 0) return rate;
    }
    return 0;
  }
  std::map<std::string, double> FRates;
};

// Both libraries must see the same thing before their speed means anything.
int CompareResults(const TCorpus& corpus) {
  int disagreements = 0;
  for (const auto* half : {&corpus.plain, &corpus.picture}) {
    for (const auto& path : *half) {
      const TProbe ours = ProbeRillwerk(path);
      const TProbe walk = ProbeRillwerkWalk(path);
      if (walk.valid != ours.valid || walk.bitrate != ours.bitrate ||
          walk.samplerate != ours.samplerate) {
        std::cerr << path << ": full read " << ours.bitrate << "/" << ours.samplerate << ", probe "
                  << walk.bitrate << "/" << walk.samplerate << "\n";
        ++disagreements;
      }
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
  std::cout << "files whose results differ (probe, full read, taglib): " << disagreements << "\n";
  for (const auto& [half, files] :
       {std::pair{"plain", &corpus.plain}, std::pair{"picture", &corpus.picture}}) {
    std::cout << "bytes read per file, " << half << " (warm cache): full read "
              << static_cast<long long>(BytesPerFile(*files, ProbeRillwerk)) << ", probe "
              << static_cast<long long>(BytesPerFile(*files, ProbeRillwerkWalk)) << "\n";
  }

  for (const auto& [half, files] :
       {std::pair{"plain", &corpus.plain}, std::pair{"picture", &corpus.picture}}) {
    benchmark::RegisterBenchmark(
        (std::string("rillwerk/") + half).c_str(),
        [files = files](benchmark::State& s) { ProbeAll(s, files, ProbeRillwerk); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(
        (std::string("probe/") + half).c_str(),
        [files = files](benchmark::State& s) { ProbeAll(s, files, ProbeRillwerkWalk); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#ifdef HAVE_TAGLIB
    benchmark::RegisterBenchmark(
        (std::string("taglib/") + half).c_str(),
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

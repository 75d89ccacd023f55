// Speed of the MPEG frame search: a typical file, and a 64 MB file without
// any frame, which is scanned to its end. The junk scan is compared with
// `cat FILE > /dev/null` on the same cached file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "mpeg/mpeg_info.h"

namespace {

namespace fs = std::filesystem;
using rillwerk::TMpegInfo;

// Counted in bytes: 64 << 20 is 67,108,864. It must stay a multiple of 8, because MakeJunk fills
// the buffer eight bytes at a time without checking the end inside a step.
constexpr int64_t kJunkSize = 64 << 20;

struct TFiles {
  fs::path folder;
  std::string typical;  // 5 minutes, 128 kbit/s
  std::string junk;     // 64 MB, no frame
  bool ok = false;
};

// The registered benchmarks receive only a State, so they get their paths from this single
// instance. It is created on the first call, and main must fill it before any benchmark runs.
TFiles& Files() {
  static TFiles files;
  return files;
}

bool MakeTypical(const std::string& path) {
  std::string command =
      "ffmpeg -nostdin -y -v error -f lavfi -i "
      "'sine=frequency=440:beep_factor=3:sample_rate=44100:duration=300' "
      "-ac 2 -c:a libmp3lame -b:a 128k '" +
      path + "' </dev/null >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Random bytes, 0xFF included, with every accidental frame sequence broken up.
bool MakeJunk(const std::string& path) {
  std::vector<uint8_t> bytes(kJunkSize);
  std::mt19937_64 gen(12345);
  // One 64-bit draw gives eight bytes, lowest byte first, so with the fixed seed the junk is the
  // same on every run and independent of the machine's byte order.
  for (size_t i = 0; i < bytes.size(); i += 8) {
    uint64_t v = gen();
    for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  // Each pass searches the changed bytes from the front again. Overwriting the first byte of a hit
  // destroys its sync pattern, and a zero cannot start a new one, so the hits run out and the loop
  // ends.
  for (;;) {
    platform::TMemoryStream stream(bytes);
    TMpegInfo info;
    if (info.LoadFromStream(stream) != rillwerk::MP3ERR_None) break;
    bytes[static_cast<size_t>(info.FirstHeaderPosition())] = 0x00;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The time of a call includes starting a shell and cat, not only the reading. The return value is
// true only when the shell reports success.
bool Cat(const std::string& path) {
  return std::system(("cat '" + path + "' > /dev/null").c_str()) == 0;
}

void BM_TypicalFile(benchmark::State& state) {
  for (auto _ : state) {
    TMpegInfo info;
    if (info.LoadFromFile(Files().typical) != rillwerk::MP3ERR_None)
      state.SkipWithError("no frame found");
    benchmark::DoNotOptimize(info.Bitrate());
  }
}
BENCHMARK(BM_TypicalFile)->UseRealTime();

void BM_JunkScan(benchmark::State& state) {
  for (auto _ : state) {
    TMpegInfo info;
    if (info.LoadFromFile(Files().junk) != rillwerk::MPEGERR_NoFrame)
      state.SkipWithError("frame found in junk");
  }
  // Each iteration scans the whole file, so the iterations times the file size give the throughput
  // in the report.
  state.SetBytesProcessed(state.iterations() * kJunkSize);
}
BENCHMARK(BM_JunkScan)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CatJunk(benchmark::State& state) {
  for (auto _ : state)
    if (!Cat(Files().junk)) state.SkipWithError("cat failed");
  state.SetBytesProcessed(state.iterations() * kJunkSize);
}
// The work happens in a child process, whose CPU time is not charged to this thread; only the
// elapsed time is comparable with the scan.
BENCHMARK(BM_CatJunk)->UseRealTime()->Unit(benchmark::kMillisecond);

// Worst kind of junk: a valid header every four bytes whose next frame never
// follows, so nearly every candidate reads its frame on its own.
void BM_HeaderPatternInMemory(benchmark::State& state) {
  constexpr size_t kSize = 16 << 20;
  // These bytes announce MPEG-1 Layer III at 128 kbit/s and 44.1 kHz without padding, a frame of
  // 144 * 128000 / 44100 = 417 bytes. Since 417 % 4 is 1, the next header would have to start on
  // 0xFB, which is no sync byte, so no candidate is confirmed.
  const uint8_t pattern[4] = {0xFF, 0xFB, 0x90, 0x00};
  std::vector<uint8_t> bytes(kSize);
  for (size_t i = 0; i < kSize; ++i) bytes[i] = pattern[i % 4];
  platform::TMemoryStream stream(std::move(bytes));
  for (auto _ : state) {
    // All iterations share one stream, so it must be rewound or the next search would begin where
    // the last one stopped.
    stream.SetPosition(0);
    TMpegInfo info;
    if (info.LoadFromStream(stream) != rillwerk::MPEGERR_NoFrame)
      state.SkipWithError("frame found in junk");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_HeaderPatternInMemory)->Unit(benchmark::kMillisecond);

// Takes the minimum because other load on the machine can only lengthen a run. With no repetitions
// the start value 1e30 comes back, so callers pass at least 1.
template <typename F>
double BestSeconds(F run, int repetitions) {
  double best = 1e30;
  for (int i = 0; i < repetitions; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    run();
    best = std::min(best,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void CompareWithCat() {
  const std::string& junk = Files().junk;
  double scan = BestSeconds(
      [&] {
        TMpegInfo info;
        info.LoadFromFile(junk);
      },
      10);
  double cat = BestSeconds([&] { Cat(junk); }, 10);
  const double mb = static_cast<double>(kJunkSize) / (1 << 20);
  // The ratio of speeds is the inverse ratio of times: a scan of 0.020 s against 0.010 s for cat
  // gives 3200 and 6400 MiB/s, and 0.010 / 0.020 = 0.50.
  std::printf(
      "\nJunk scan of %.0f MiB (best of 10): %.1f MiB/s; cat > /dev/null: %.1f MiB/s; scan/cat = "
      "%.2f (target >= 0.33)\n",
      mb, mb / scan, mb / cat, cat / scan);
}

}  // namespace

int main(int argc, char** argv) {
  TFiles& files = Files();
  files.folder =
      fs::temp_directory_path() / ("bench_mpeg_" + std::to_string(std::random_device{}()));
  fs::create_directories(files.folder);
  files.typical = (files.folder / "typical.mp3").string();
  files.junk = (files.folder / "junk.bin").string();
  // The order counts: Cat runs last, on the finished junk file, and so brings it into the page
  // cache before anything is timed. The first failure skips the remaining steps.
  files.ok = MakeTypical(files.typical) && MakeJunk(files.junk) && Cat(files.junk);
  if (!files.ok) {
    std::fprintf(stderr, "cannot make the benchmark files (is ffmpeg installed?)\n");
    fs::remove_all(files.folder);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  CompareWithCat();
  benchmark::Shutdown();
  // Must come after CompareWithCat, which still reads the junk file.
  fs::remove_all(files.folder);
  return 0;
}

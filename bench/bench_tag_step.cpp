// The tag step of one conversion: the source's tags (with its cover) put on
// the encoder's output. bench_convert.sh makes the two files and passes them
// in TAG_SOURCE and TAG_TARGET; the target is restored before every run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "id3/tag_transfer.h"

namespace {

std::vector<char> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Restore(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void BM_TagStep(benchmark::State& state) {
  const char* source = std::getenv("TAG_SOURCE");
  const char* target = std::getenv("TAG_TARGET");
  if (source == nullptr || target == nullptr) {
    state.SkipWithError("TAG_SOURCE and TAG_TARGET name the files (see bench_convert.sh)");
    return;
  }
  const std::string work = std::string(target) + ".work";
  const std::vector<char> encoded = Slurp(target);
  for (auto _ : state) {
    state.PauseTiming();
    Restore(work, encoded);
    state.ResumeTiming();
    if (rillwerk::TransferTags(source, work).written != rillwerk::MP3ERR_None) {
      state.SkipWithError("the tag step failed");
      break;
    }
  }
  std::remove(work.c_str());
}
BENCHMARK(BM_TagStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

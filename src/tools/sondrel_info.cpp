// sondrel-info: shows what the harmoniser sees in MP3 files (stream
// information and tags) and edits their tags.
#include <iostream>
#include <string>

#include "mpeg/mp3_file.h"
#include "tools/info_edit.h"
#include "tools/info_options.h"
#include "tools/info_report.h"
#include "tools/mp3_walk.h"

namespace sondrel {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

void ReportProblem(const std::string& line) { std::cerr << "sondrel-info: " << line << std::endl; }

// Edits (when asked), then reads and shows one file; false when anything failed.
bool HandleFile(const std::string& path, const TInfoOptions& options) {
  bool ok = true;
  if (options.remove || options.Writes()) {
    const std::string problem = EditFile(path, options);
    if (!problem.empty()) {
      ReportProblem(path + ": " + problem);
      ok = false;
    }
  }
  rillwerk::TMP3File file;
  const rillwerk::TAudioError read = file.ReadFromFile(path);
  if (read == rillwerk::FileErr_NoFile || read == rillwerk::FileErr_FileOpenR) {
    // EditFile has already named this file when it tried to read it.
    if (ok) ReportProblem(path + ": cannot be read (" + rillwerk::AudioErrorName(read) + ")");
    return false;
  }
  const auto report = DescribeFile(path, file);
  if (options.json) {
    WriteJsonLine(report, std::cout);
  } else {
    WriteHuman(report, std::cout);
  }
  std::cout.flush();
  if (!file.Valid()) {
    ReportProblem(path + ": holds no MPEG audio (" +
                  rillwerk::AudioErrorName(rillwerk::MP3ERR_NoMpegFrame) + ")");
    ok = false;
  }
  return ok;
}

int Run(int argc, char** argv) {
  TInfoOptions options;
  const TParseResult parsed = ParseInfoCommandLine(argc, argv, options);
  if (parsed.outcome == TParseOutcome::Exit) return parsed.exitCode;

  const TWalkResult walk = CollectMp3Files(options.paths);
  bool ok = walk.problems.empty();
  for (const auto& problem : walk.problems) ReportProblem(problem);
  for (const auto& path : walk.files) {
    if (!HandleFile(path, options)) ok = false;
  }
  return ok ? kExitOk : kExitFailed;
}

}  // namespace
}  // namespace sondrel

int main(int argc, char** argv) { return sondrel::Run(argc, argv); }

// sondrel-info: shows what the harmoniser sees in MP3 files (stream
// information and tags) and edits their tags.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "id3/temp_file.h"
#include "mpeg/mp3_file.h"
#include "platform/console_streams.h"
#include "platform/tool_arguments.h"
#include "tools/info_edit.h"
#include "tools/info_options.h"
#include "tools/info_report.h"
#include "tools/mp3_walk.h"

namespace sondrel {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

void ReportProblem(const std::string& path, const TInfoProblem& problem) {
  std::cerr << "sondrel-info: " << path << ": " << problem.message;
  if (!problem.code.empty()) std::cerr << " (" << problem.code << ")";
  std::cerr << std::endl;
}

// With --json a path that could not be read still gets its line, so that a
// script reading the lines learns of it.
void ShowUnreadable(const std::string& path, const TInfoProblem& problem,
                    const TInfoOptions& options) {
  if (!options.json) return;
  WriteJsonLine(DescribeProblem(path, problem.code, problem.message), std::cout);
  std::cout.flush();
}

// Finishes or removes what an interrupted tag write of the file left and
// says so; false when something could not be cleared up.
bool ClearUpAfterInterruptedWrites(const std::string& path) {
  bool ok = true;
  for (const auto& left : rillwerk::ClearUpTagTemporaries(path)) {
    std::cerr << "sondrel-info: " << path << ": ";
    if (!left.error.empty()) {
      std::cerr << "\"" << left.path
                << "\", left by an interrupted write, could not be cleared up: " << left.error
                << std::endl;
      ok = false;
    } else if (left.finished) {
      std::cerr << "finished an interrupted write: its new version \"" << left.path
                << "\" was copied into the file and removed" << std::endl;
    } else {
      std::cerr << "removed \"" << left.path << "\", left by an interrupted write" << std::endl;
    }
  }
  return ok;
}

// Edits (when asked), then reads and shows one file; false when anything failed.
bool HandleFile(const std::string& path, const TInfoOptions& options) {
  const bool cleared = ClearUpAfterInterruptedWrites(path);
  std::optional<TInfoProblem> problem;
  if (options.remove || options.Writes()) {
    problem = EditFile(path, options);
    if (problem) ReportProblem(path, *problem);
  }
  rillwerk::TMP3File file;
  const rillwerk::TAudioError read = file.ReadFromFile(path);
  if (read == rillwerk::FileErr_NoFile || read == rillwerk::FileErr_FileOpenR) {
    // EditFile has already named this file when it tried to read it.
    if (!problem) {
      problem = TInfoProblem{rillwerk::AudioErrorName(read), "cannot be read"};
      ReportProblem(path, *problem);
    }
    ShowUnreadable(path, *problem, options);
    return false;
  }
  auto report = DescribeFile(path, file);
  if (options.json) {
    if (problem) report["error"] = DescribeProblem(path, problem->code, problem->message)["error"];
    WriteJsonLine(report, std::cout);
  } else {
    WriteHuman(report, std::cout);
  }
  std::cout.flush();
  if (!file.Valid()) {
    ReportProblem(path,
                  {rillwerk::AudioErrorName(rillwerk::MP3ERR_NoMpegFrame), "holds no MPEG audio"});
    return false;
  }
  return !problem && cleared;
}

int Run(int argc, char** argv) {
  TInfoOptions options;
  const TParseResult parsed = ParseInfoCommandLine(argc, argv, options);
  if (parsed.outcome == TParseOutcome::Exit) return parsed.exitCode;

  const TWalkResult walk = CollectMp3Files(options.paths);
  bool ok = walk.problems.empty();
  for (const auto& problem : walk.problems) {
    const TInfoProblem shown{"", problem.message};
    ReportProblem(problem.path, shown);
    ShowUnreadable(problem.path, shown, options);
  }
  for (const auto& path : walk.files) {
    if (!HandleFile(path, options)) ok = false;
  }
  return ok ? kExitOk : kExitFailed;
}

}  // namespace
}  // namespace sondrel

// The arguments as the user typed them (UTF-8 for the command-line parser),
// and the console shows every character.
int main(int argc, char** argv) {
  platform::TConsoleStreams console;
  std::vector<std::string> args = platform::ToolArguments(argc, argv);
  char name[] = "sondrel-info";
  std::vector<char*> words{name};
  for (std::string& arg : args) words.push_back(arg.data());
  return sondrel::Run(static_cast<int>(words.size()), words.data());
}

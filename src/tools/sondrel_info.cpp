// sondrel-info: shows what the harmoniser sees in MP3 files (stream
// information and tags) and edits their tags.
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "id3/temp_file.h"
#include "mpeg/mp3_file.h"
#include "platform/console_streams.h"
#include "platform/tool_arguments.h"
#include "tools/info_edit.h"
#include "tools/info_exports.h"
#include "tools/info_inputs.h"
#include "tools/info_options.h"
#include "tools/info_report.h"
#include "tools/mp3_walk.h"

namespace sondrel {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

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

// What one run keeps across its files.
struct TRunState {
  TEditInputs inputs;
  std::set<std::string> exportedNames;
};

void ReportNotices(const std::string& path, const std::vector<std::string>& notices) {
  for (const auto& notice : notices)
    std::cerr << "sondrel-info: " << path << ": " << notice << std::endl;
}

// The pictures and the chapter list of the file as it is now; false when
// one could not be written.
bool Export(const std::string& path, const rillwerk::TMP3File& file, const TInfoOptions& options,
            TRunState& state) {
  std::string why;
  std::vector<std::string> written;
  bool ok = true;
  if (options.exportPictures &&
      !ExportPictures(file, *options.exportPictures, state.exportedNames, written, why)) {
    ReportProblem(path, {"", "--export-pictures: " + why});
    ok = false;
  }
  if (options.chaptersOut && !ExportChapters(file, *options.chaptersOut, why)) {
    ReportProblem(path, {"", "--chapters-out: " + why});
    ok = false;
  }
  return ok;
}

// Edits (when asked), then reads and shows one file; false when anything failed.
bool HandleFile(const std::string& path, const TInfoOptions& options, TRunState& state) {
  const bool cleared = options.dryRun || ClearUpAfterInterruptedWrites(path);
  std::optional<TInfoProblem> problem;
  TEditOutcome edit;
  if (options.remove || options.Writes() || options.dryRun) {
    edit = EditFile(path, options, state.inputs);
    problem = edit.problem;
    ReportNotices(path, edit.notices);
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
  auto report = edit.dryRun && !problem ? *edit.dryRun : DescribeFile(path, file);
  if (!edit.notices.empty()) report["notices"] = edit.notices;
  if (options.json) {
    if (problem) report["error"] = DescribeProblem(path, problem->code, problem->message)["error"];
    WriteJsonLine(report, std::cout);
  } else {
    WriteHuman(report, std::cout);
  }
  std::cout.flush();
  const bool exported = options.dryRun || Export(path, file, options, state);
  if (!file.Valid()) {
    ReportProblem(path,
                  {rillwerk::AudioErrorName(rillwerk::MP3ERR_NoMpegFrame), "holds no MPEG audio"});
    return false;
  }
  return !problem && cleared && exported;
}

int Run(int argc, char** argv) {
  TInfoOptions options;
  const TParseResult parsed = ParseInfoCommandLine(argc, argv, options);
  if (parsed.outcome == TParseOutcome::Exit) return parsed.exitCode;

  // What the edits take from other files is read before any file is touched.
  TRunState state;
  std::string why;
  std::vector<std::string> paths = options.paths;
  if (!ReadFileList(options, paths, why) || !ReadEditInputs(options, state.inputs, why)) {
    std::cerr << "sondrel-info: " << why << " (no file was changed)" << std::endl;
    return kExitFailed;
  }
  const TWalkResult walk = CollectMp3Files(paths);
  if (options.chaptersOut && walk.files.size() > 1) {
    std::cerr << "sondrel-info: --chapters-out writes the chapters of one file, not of "
              << walk.files.size() << " (no file was changed)" << std::endl;
    return kExitUsage;
  }
  bool ok = walk.problems.empty();
  for (const auto& problem : walk.problems) {
    const TInfoProblem shown{"", problem.message};
    ReportProblem(problem.path, shown);
    ShowUnreadable(problem.path, shown, options);
  }
  for (const auto& path : walk.files) {
    if (!HandleFile(path, options, state)) ok = false;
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

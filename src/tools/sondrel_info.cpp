// sondrel-info: shows what the harmoniser sees in MP3 files (stream
// information and tags) and edits their tags.
#include <chrono>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "id3/temp_file.h"
#include "mpeg/mp3_file.h"
#include "platform/console_streams.h"
#include "platform/environment.h"
#include "platform/tool_arguments.h"
#include "platform/write_lock.h"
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

using TOutcome = rillwerk::TClearedTemporary::TOutcome;

// How long a write waits for another writer of the same file (the
// environment variable SONDREL_INFO_WAIT_MS sets another, for tests), how
// often it looks whether that one is done, and after how long it says that
// it waits (a run that only shows the file holds the lock for a moment).
constexpr std::chrono::milliseconds kWaitForWriter{5000};
constexpr auto kLookAgain = std::chrono::milliseconds(100);
constexpr auto kSayWaiting = std::chrono::milliseconds(500);

std::ostream& About(const std::string& path) {
  return std::cerr << "sondrel-info: " << path << ": ";
}

void TellNotOurs(const std::string& path, const std::string& left) {
  About(path) << "\"" << left << "\" is not a temporary file of this user's; it is left alone"
              << std::endl;
}

// Says what interrupted writes of the file left, changing nothing. A write
// of the file at work now has its temporaries in use: nothing is said of them.
void TellInterruptedWrites(const std::string& path) {
  platform::TWriteLock lock;
  if (lock.TryTake(path) == platform::TWriteLock::TResult::Busy) return;
  for (const auto& left : rillwerk::FindTagTemporaries(path)) {
    if (!left.ours) {
      TellNotOurs(path, left.path);
    } else if (left.kind == rillwerk::kCopyKind) {
      About(path) << "an interrupted write is not finished: its new version waits in \""
                  << left.path
                  << "\"; the next write of the file's tags finishes it (such as --write existing)"
                  << std::endl;
    } else {
      About(path) << "\"" << left.path
                  << "\", left by an interrupted write, goes with the next write of the file's tags"
                  << std::endl;
    }
  }
}

// The file's write lock; when another writer holds it, waited for a while.
// False, and said so, when it stays taken.
bool TakeWriteLock(const std::string& path, platform::TWriteLock& lock) {
  using TResult = platform::TWriteLock::TResult;
  const auto start = std::chrono::steady_clock::now();
  const auto patience =
      platform::MillisecondsFromEnvironment("SONDREL_INFO_WAIT_MS", kWaitForWriter);
  bool said = false;
  while (lock.TryTake(path) == TResult::Busy) {
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= patience) {
      About(path) << "another program is changing the tags of this file; they were left unchanged"
                  << std::endl;
      return false;
    }
    if (!said && waited >= kSayWaiting) {
      About(path) << "waiting for another program that is changing the tags of this file"
                  << std::endl;
      said = true;
    }
    std::this_thread::sleep_for(kLookAgain);
  }
  return true;
}

// Finishes or removes what interrupted tag writes of the file left and
// says so; false when something could not be cleared up. The caller holds
// the file's write lock.
bool ClearUpAfterInterruptedWrites(const std::string& path) {
  bool ok = true;
  for (const auto& left : rillwerk::ClearUpTagTemporaries(path)) {
    switch (left.outcome) {
      case TOutcome::Removed:
        About(path) << "removed \"" << left.path << "\", left by an interrupted write" << std::endl;
        break;
      case TOutcome::Finished:
        About(path) << "finished an interrupted write: its new version \"" << left.path
                    << "\" was copied into the file and removed" << std::endl;
        break;
      case TOutcome::KeptAside:
        About(path) << "\"" << left.path
                    << "\", left by an interrupted write, no longer fits the file (it was "
                       "changed since, or is another file now): the file is left as it is, and "
                       "that new version is kept as \""
                    << left.detail << "\"" << std::endl;
        break;
      case TOutcome::NotOurs: TellNotOurs(path, left.path); break;
      case TOutcome::Failed:
        About(path) << "\"" << left.path
                    << "\", left by an interrupted write, could not be cleared up: " << left.detail
                    << std::endl;
        ok = false;
        break;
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

// Under the file's write lock: what interrupted writes left is finished or
// removed, then the edit is made.
TEditOutcome LockAndEdit(const std::string& path, const TInfoOptions& options, TRunState& state,
                         bool& cleared) {
  platform::TWriteLock lock;
  TEditOutcome edit;
  if (!TakeWriteLock(path, lock)) {
    edit.problem = TInfoProblem{"", "another program is changing the tags of this file"};
    return edit;
  }
  cleared = ClearUpAfterInterruptedWrites(path);
  edit = EditFile(path, options, state.inputs);
  if (edit.problem) ReportProblem(path, *edit.problem);
  return edit;
}

// Edits (when asked), then reads and shows one file; false when anything failed.
// Viewing, and a dry run, change nothing: what interrupted writes left is only
// told, and dealt with by the next write, which alone knows that no other is
// at work.
bool HandleFile(const std::string& path, const TInfoOptions& options, TRunState& state) {
  bool cleared = true;
  TEditOutcome edit;
  if (options.dryRun) {
    TellInterruptedWrites(path);
    edit = EditFile(path, options, state.inputs);
    if (edit.problem) ReportProblem(path, *edit.problem);
  } else if (options.remove || options.Writes()) {
    edit = LockAndEdit(path, options, state, cleared);
  } else {
    TellInterruptedWrites(path);
  }
  std::optional<TInfoProblem> problem = edit.problem;
  ReportNotices(path, edit.notices);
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

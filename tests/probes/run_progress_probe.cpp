// A small program for the end-to-end tests of the run's progress in the
// window title, standing in for the run that will show it:
//
//   run_progress_probe TITLE PERCENT [PROGRAM ARGS...]
//
// shows TITLE and PERCENT, runs PROGRAM (if given) on the same terminal or
// console while they are shown, writes "bereit", shows them again (and
// writes "gezeigt") on each "s" typed, takes the title back on any other key
// or the end of input, and writes "ende". Standard input is a terminal in raw mode as
// in sondrel, so Ctrl+C and signals meet the same handlers.
#include <string>
#include <vector>

#include "platform/conventions.h"
#include "platform/launch.h"
#include "platform/terminal.h"
#include "platform/window_title.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::ProgramArguments(argc, argv);
  if (args.size() < 2) {
    platform::WriteStdout("usage: run_progress_probe TITLE PERCENT [PROGRAM ARGS...]\r\n");
    return 2;
  }
  platform::TTerminalMode terminal;
  {
    platform::TRunProgress progress;
    progress.Show(args[0], std::stoi(args[1]));
    if (args.size() > 2)
      platform::RunAndWait(std::vector<std::string>(args.begin() + 2, args.end()));
    platform::WriteStdout("bereit\r\n");
    for (platform::TKey key = platform::ReadKey(); !key.end && key.ch == U's';
         key = platform::ReadKey()) {
      progress.Show(args[0], std::stoi(args[1]));
      platform::WriteStdout("gezeigt\r\n");
    }
  }
  platform::WriteStdout("ende\r\n");
  return 0;
}

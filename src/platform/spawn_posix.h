// How the POSIX variants start a program: the one fork and exec of the
// platform, shared by the child process (process_posix.cpp) and the
// launches (launch_posix.cpp). Internal to src/platform/.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The exit status of a child whose end could not be told.
constexpr int kStatusUnknown = 255;

// What a child's standard stream is. A child's standard output is read only
// together with its error output: ErrorPipe puts it into that pipe.
enum class TChildStream { Inherit, Null, Pipe, ErrorPipe };

struct TSpawnPlan {
  bool searchPath = false;      // argv[0] without '/' is looked up on PATH
  bool diesWithParent = false;  // killed when this process dies, however
  // A session of its own, and nobody's child here: a middle process starts
  // the program and ends at once, so no zombie is left behind.
  bool detached = false;
  // A process group of its own, so that helpers the program starts can be
  // killed with it.
  bool ownGroup = false;
  TChildStream input = TChildStream::Inherit;
  TChildStream output = TChildStream::Inherit;
  TChildStream error = TChildStream::Inherit;
};

struct TSpawned {
  int pid = -1;      // the middle process for a detached start, reaped by then
  int inputFd = -1;  // write end of the child's input when it is a pipe
  int errorFd = -1;  // read end of the child's error output when it is a pipe
};

// The one way a program is started here. 0, or the error number of what
// failed: a pipe, the fork, or the exec in the child.
int Spawn(const std::vector<std::string>& argv, const TSpawnPlan& plan, TSpawned& out);

// Waits for the child `pid`, through interruptions.
int WaitFor(int pid, int& status);
// A child's exit status; 128 + the signal for one a signal ended.
int ExitStatusOf(int status);

// Closes `fd` when it is open and marks it closed.
void CloseFd(int& fd);

}  // namespace platform

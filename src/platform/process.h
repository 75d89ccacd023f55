// Starting other programs, always with an argument vector and never through
// a command text with a path spliced in. One runner serves the encoder run
// (a child with pipes, followed while it works) and the editor launch (a
// program on the terminal, waited for, or one left running on its own).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace platform {

#ifdef _WIN32
// The command-line text a child is started with: the arguments joined by
// blanks, each that is a path (or empty) between double quotes.
std::string CommandLineOf(const std::vector<std::string>& argv);
#endif

// A child with standard input a pipe, standard output discarded and
// standard error a pipe that is read without blocking, in a process group
// of its own (killing it kills the helpers it started).
class TChildProcess {
 public:
  TChildProcess() = default;
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // Starts argv[0] (a path; the search path is not used) with the whole
  // vector as its arguments. False when it cannot be started; ErrorCode()
  // then holds the system's error number.
  bool Start(const std::vector<std::string>& argv);

  // Returns once the child has ended. `onWork` runs after every slice of
  // `sliceMs` and once more after the slice in which the child ended; the
  // end itself is noticed at once, not at the end of the slice.
  void Wait(int sliceMs, const std::function<void()>& onWork);

  // Appends the error-output bytes available now to `out`; never blocks.
  void ReadAvailable(std::string& out);
  // Writes to the child's standard input without blocking and without a
  // broken-pipe signal. True when every byte was taken.
  bool WriteInput(const std::string& bytes);
  // Asks the child to end (SIGTERM), or forces it (SIGKILL), while it has
  // not been waited for. Call it from the thread that runs Wait.
  bool Terminate(bool force);

  bool Started() const { return pid_ > 0; }
  bool Ended() const { return ended_.load(); }
  // Exit status; 128 + signal number for a child ended by a signal.
  int ExitCode() const { return exitCode_; }
  int ErrorCode() const { return errorCode_; }

 private:
  bool TryReap();  // true once the child has ended
  void CloseAll();
  void Forget();   // the child is no longer killed by a terminating signal

  int pid_ = -1;
  int cleanupSlot_ = -1;  // where a terminating signal finds the child
#ifdef _WIN32
  void* process_ = nullptr;  // handles
  void* input_ = nullptr;
  void* error_ = nullptr;
#else
  int pidFd_ = -1;
  int inputFd_ = -1;   // write end of the child's standard input
  int errorFd_ = -1;   // read end of the child's standard error
#endif
  std::atomic<bool> ended_{false};
  int exitCode_ = 0;
  int errorCode_ = 0;
};

// While an object lives, SIGINT, SIGTERM and SIGHUP (unless ignored) first
// kill every child of a TChildProcess that is still running, together with
// the helpers it started (its process group), wait until they have ended,
// and only then remove the files registered with TRemoveOnSignal, so that
// nothing recreates one; a child being started meanwhile is waited for and
// killed as well. Then the signals take their former course (the
// terminal's restore, then the default action: the process ends by the
// signal). A stop (SIGTSTP, Ctrl+Z) stops the children with this process
// and a continue lets them go on. A TChildProcess's child is also killed
// when this process dies in any other way, kill -9 included. On Windows the console's control events
// (Ctrl+C, Ctrl+Break, closing the window, logoff, shutdown) stand for the
// signals, and a job object kills the children of a process that dies.
// There an open file can be removed only when every opener allowed it; a
// registered file that this process's own streams hold against removal is
// tried again whenever a registration ends (its owner has removed it or
// put it in place by then), for a limited time.
class TSignalCleanup {
 public:
  TSignalCleanup();
  ~TSignalCleanup();
  TSignalCleanup(const TSignalCleanup&) = delete;
  TSignalCleanup& operator=(const TSignalCleanup&) = delete;
};

#ifdef _WIN32
// What the console control handler of a TSignalCleanup does on `event`:
// kills the running children, removes the registered files and returns
// false, so the system's default action (the end of the process) follows.
// From then on, while the TSignalCleanup lives, no TChildProcess starts.
// The handler is this routine; tests call it directly.
bool CleanUpOnConsoleEvent(unsigned long event);
#endif

// Names a file that a terminating signal removes while the object lives.
// There are kSignalCleanupSlots places; beyond them a file is not taken.
constexpr int kSignalCleanupSlots = 64;
class TRemoveOnSignal {
 public:
  explicit TRemoveOnSignal(const std::string& path);
  ~TRemoveOnSignal();
  TRemoveOnSignal(const TRemoveOnSignal&) = delete;
  TRemoveOnSignal& operator=(const TRemoveOnSignal&) = delete;

 private:
  int slot_ = -1;
};

// Starts argv[0] (searched on PATH when it has no '/') in a session of its own
// with standard input and output on /dev/null, and does not wait for it.
// False when it could not be started.
bool StartDetached(const std::vector<std::string>& argv);

// Runs argv[0] (searched on PATH when it has no '/') on this process's
// terminal and waits for it; Ctrl+C and Ctrl+\ reach only the child meanwhile.
// Its exit status, 128 + signal when a signal ended it, -1 when it could not
// be started.
int RunAndWait(const std::vector<std::string>& argv);

// The first executable file `name` in the folders of PATH; "" when none.
std::string FindInPath(const std::string& name);

}  // namespace platform

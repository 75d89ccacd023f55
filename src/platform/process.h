// The encoder's runner: a child program started with an argument vector,
// never through a command text with a path spliced in, with its standard
// input and error output in pipes, followed while it works.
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

// Where a child's standard output goes: nowhere (the encoder, whose output
// file is named on its command line), or into the pipe of its error output
// (a program asked for its version, which it prints there).
enum class TChildOutput { Discarded, WithErrors };

// A child with standard input a pipe, standard output discarded (or with
// the errors) and standard error a pipe that is read without blocking. It goes when this
// process dies, however that ends (kill -9 included), and the helpers it
// starts go with it: POSIX runs it in a process group of its own with the
// parent's death as its end, Windows in a job that ends with this process.
// Once it has ended, or is ended, nothing it started runs on (its process
// group, or a job of its own inside that one).
// While a TSignalCleanup lives, a terminating signal (Windows: a console
// event) kills it first (signal_cleanup.h).
class TChildProcess {
 public:
  TChildProcess() = default;
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // Starts argv[0] (a path; the search path is not used) with the whole
  // vector as its arguments (Windows: the command line CommandLineOf
  // makes), hidden. False when it cannot be started; ErrorCode() then holds
  // the system's error number (errno, or GetLastError on Windows).
  bool Start(const std::vector<std::string>& argv, TChildOutput output = TChildOutput::Discarded);

  // Returns once the child has ended. `onWork` runs after every slice of
  // `sliceMs` and once more after the slice in which the child ended; the
  // end itself is noticed at once, not at the end of the slice.
  void Wait(int sliceMs, const std::function<void()>& onWork);

  // Appends the error-output bytes available now to `out`; never blocks.
  void ReadAvailable(std::string& out);
  // Writes to the child's standard input without blocking and without a
  // broken-pipe signal. True when every byte was taken.
  bool WriteInput(const std::string& bytes);
  // Asks the child to end (POSIX: SIGTERM), or forces it (SIGKILL), while it
  // has not been waited for; Windows ends it at once either way. Call it
  // from the thread that runs Wait.
  bool Terminate(bool force);

  bool Started() const { return FPid > 0; }
  bool Ended() const { return FEnded.load(); }
  // Exit status; on POSIX 128 + the signal number for a child a signal ended.
  int ExitCode() const { return FExitCode; }
  int ErrorCode() const { return FErrorCode; }

 private:
  bool TryReap();  // true once the child has ended
  void CloseAll();
  void Forget();  // the child is no longer killed by a terminating signal

  int FPid = -1;
  int FCleanupSlot = -1;  // where a terminating signal finds the child
#ifdef _WIN32
  void* FProcess = nullptr;  // handles
  void* FInput = nullptr;
  void* FError = nullptr;
  void* FJob = nullptr;  // the child's own job: it and what it started
#else
  int FPidFd = -1;
  int FInputFd = -1;  // write end of the child's standard input
  int FErrorFd = -1;  // read end of the child's standard error
#endif
  std::atomic<bool> FEnded{false};
  int FExitCode = 0;
  int FErrorCode = 0;
};

}  // namespace platform

// Runs an outside program as a child process: argument vector (no shell),
// standard input a pipe, standard output discarded, standard error a pipe
// that is read without blocking.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace rillwerk {

#ifdef _WIN32
// The command-line text a child is started with: the arguments joined by
// blanks, each that is a path (or empty) between double quotes.
std::string CommandLineOf(const std::vector<std::string>& argv);
#endif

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
  void Reap(int status);
  bool TryReap();  // true once the child has ended
  void CloseAll();

  int pid_ = -1;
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

}  // namespace rillwerk

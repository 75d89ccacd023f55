// The running children of TChildProcess, where a terminating signal finds
// them: kept by the signal clean-up (signal_cleanup_posix.cpp), whose
// handler kills them with their process groups. Internal to src/platform/.
#pragma once

#include <signal.h>

namespace platform {

// Gives the child `pid` a place in the table; -1 when every place is taken
// (the child then runs without that guard).
int TakeChildSlot(int pid);
// Takes the child out of the table; before it is reaped, since its number
// may then go to another process.
void FreeChildSlot(int slot);

// A child started in a group of its own goes with everything it started.
void KillGroup(int pid, int sig);

// From before a fork until the child is registered: the termination
// signals are held back in this thread (the handler must not run here and
// wait for this very start), and the start is counted for the handler
// running in another thread.
class TRegisteringStart {
 public:
  TRegisteringStart();
  ~TRegisteringStart();
  TRegisteringStart(const TRegisteringStart&) = delete;
  TRegisteringStart& operator=(const TRegisteringStart&) = delete;
  // False once a terminating signal is being handled: nothing new starts.
  bool Allowed() const;

 private:
  sigset_t FOld;
};

}  // namespace platform

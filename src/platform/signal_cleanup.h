// What a terminating signal leaves behind: nothing of a conversion. The
// running encoders are killed with their helpers, and the files and the
// empty folders named for it are removed before the process ends.
#pragma once

#include <string>

namespace platform {

// While an object lives, SIGINT, SIGTERM and SIGHUP (unless ignored) first
// kill every child of a TChildProcess that is still running, together with
// the helpers it started (its process group), wait until they have ended,
// and only then remove the files registered with TRemoveOnSignal, so that
// nothing recreates one, and after them the folders named with
// RemoveFolderOnSignalWhenEmpty that are empty by then; a child being started meanwhile is waited
// for and killed as well. Then the signals take their former course (the terminal's restore, then
// the default action: the process ends by the signal). A stop (SIGTSTP, Ctrl+Z) stops the children
// with this process and a continue lets them go on.
//
// On Windows the console's control events (Ctrl+C, Ctrl+Break, closing the
// window, logoff, shutdown) stand for the signals. There an open file can
// be removed only when every opener allowed it; a registered file that this
// process's own streams hold against removal is tried again whenever a
// registration ends (its owner has removed it or put it in place by then),
// for a limited time.
class TSignalCleanup {
 public:
  TSignalCleanup();
  ~TSignalCleanup();
  TSignalCleanup(const TSignalCleanup&) = delete;
  TSignalCleanup& operator=(const TSignalCleanup&) = delete;
};

#ifdef _WIN32
// What the console control handler of a TSignalCleanup does on `event`:
// kills the running children, removes the registered files and empty
// folders and returns false, so the system's default action (the end of the process) follows.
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
  int FSlot = -1;
};

// Names a folder that a terminating signal removes after the files when it
// is empty by then (one that holds anything stays), as a run names the
// folders it made for its outputs. The newest goes first, so a folder goes
// before the one it lies in. Any thread may name one; they stay named until
// ForgetFoldersToRemoveOnSignal.
void RemoveFolderOnSignalWhenEmpty(const std::string& folder);
void ForgetFoldersToRemoveOnSignal();

}  // namespace platform

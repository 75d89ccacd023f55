#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/child_table_win32.h"
#include "platform/paths.h"
#include "platform/signal_cleanup.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

// How long the cleanup waits for killed children to let go of their files.
constexpr DWORD kChildEndWaitMs = 2000;
// How long it waits for the program's own hold on a file it is to remove
// (see RemoveFiles); the process ends either way.
constexpr auto kOwnerWait = std::chrono::seconds(10);

// The console control handler runs on a thread of its own, so a mutex
// guards what it reads.

constexpr int kChildSlots = 256;

struct TCleanupSlots {
  std::mutex lock;
  std::condition_variable fileReleased;  // a file's registration ended
  HANDLE children[kChildSlots] = {};
  std::wstring files[kSignalCleanupSlots];
  bool fileUsed[kSignalCleanupSlots] = {};
  std::vector<std::wstring> folders;  // in the order they were named
  // Set once a console event is being handled: from then on no child starts,
  // since the handler would neither kill it nor be able to remove its output.
  bool ending = false;
  int handlersRunning = 0;
};

TCleanupSlots& Slots() {
  static TCleanupSlots slots;
  return slots;
}

// Kills every registered child and waits (briefly) for their ends: a child
// that still runs keeps its output open, and an open file cannot be removed.
void KillChildren(TCleanupSlots& s) {
  HANDLE killed[MAXIMUM_WAIT_OBJECTS];
  DWORD count = 0;
  for (HANDLE child : s.children) {
    if (child == nullptr) continue;
    ::TerminateProcess(child, kKilledExitCode);
    if (count < MAXIMUM_WAIT_OBJECTS) killed[count++] = child;
  }
  if (count > 0) ::WaitForMultipleObjects(count, killed, TRUE, kChildEndWaitMs);
}

// False while someone has the file open without letting it be removed.
bool RemoveUnlessHeld(const std::wstring& path) {
  return ::DeleteFileW(path.c_str()) || ::GetLastError() != ERROR_SHARING_VIOLATION;
}

// With the children killed, what holds a file against removal is as a rule
// this program itself: a conversion whose encoder has just ended checks and
// tags its output through streams that deny removal. Its owner then removes
// the file or puts it in its final place, and ends its registration; that
// state is waited for, since the process ends right after the handler.
void RemoveFiles(TCleanupSlots& s, std::unique_lock<std::mutex>& guard) {
  const auto deadline = std::chrono::steady_clock::now() + kOwnerWait;
  for (;;) {
    bool held = false;
    for (int i = 0; i < kSignalCleanupSlots; ++i)
      if (s.fileUsed[i] && !RemoveUnlessHeld(s.files[i])) held = true;
    if (!held || s.fileReleased.wait_until(guard, deadline) == std::cv_status::timeout) return;
  }
}

// The newest first: a folder before the one it lies in. One that is not
// empty stays. A file removed while its owner still has it open (the
// encoder's held output) leaves its folder only when the owner lets go and
// ends its registration, which is waited for first.
void RemoveEmptyFolders(TCleanupSlots& s, std::unique_lock<std::mutex>& guard) {
  if (s.folders.empty()) return;
  const auto deadline = std::chrono::steady_clock::now() + kOwnerWait;
  const auto registered = [&s] {
    return std::any_of(std::begin(s.fileUsed), std::end(s.fileUsed),
                       [](bool used) { return used; });
  };
  while (registered() && s.fileReleased.wait_until(guard, deadline) != std::cv_status::timeout) {
  }
  for (auto folder = s.folders.rbegin(); folder != s.folders.rend(); ++folder)
    ::RemoveDirectoryW(folder->c_str());
}

BOOL WINAPI OnConsoleEvent(DWORD event) { return CleanUpOnConsoleEvent(event) ? TRUE : FALSE; }

}  // namespace

bool RegisterChild(HANDLE process, int& slot) {
  TCleanupSlots& s = Slots();
  std::lock_guard<std::mutex> guard(s.lock);
  slot = -1;
  if (s.ending) return false;
  for (int i = 0; i < kChildSlots; ++i) {
    if (s.children[i] != nullptr) continue;
    s.children[i] = process;
    slot = i;
    break;
  }
  return true;
}

void ForgetChild(int slot) {
  if (slot < 0) return;
  TCleanupSlots& s = Slots();
  std::lock_guard<std::mutex> guard(s.lock);
  s.children[slot] = nullptr;
}

bool CleanUpOnConsoleEvent(unsigned long event) {
  if (!EndsTheProcess(event)) return false;
  TCleanupSlots& s = Slots();
  std::unique_lock<std::mutex> guard(s.lock);
  s.ending = true;
  ++s.handlersRunning;
  KillChildren(s);
  RemoveFiles(s, guard);
  RemoveEmptyFolders(s, guard);
  --s.handlersRunning;
  return false;
}

// The console mode needs no restore here: the terminal only switches on
// what a console has by default, and never sets it back itself.
TSignalCleanup::TSignalCleanup() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }
TSignalCleanup::~TSignalCleanup() {
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  // Only a test goes on after the handler has run; children may start
  // again. A batch that ends while the handler waits changes nothing.
  TCleanupSlots& s = Slots();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.handlersRunning == 0) s.ending = false;
}

void RemoveFolderOnSignalWhenEmpty(const std::string& folder) {
  std::wstring wide = ApiPath(folder);
  TCleanupSlots& s = Slots();
  std::lock_guard<std::mutex> guard(s.lock);
  s.folders.push_back(std::move(wide));
}

void ForgetFoldersToRemoveOnSignal() {
  TCleanupSlots& s = Slots();
  std::lock_guard<std::mutex> guard(s.lock);
  s.folders.clear();
}

TRemoveOnSignal::TRemoveOnSignal(const std::string& path) {
  std::wstring wide = ApiPath(FullPath(path));
  if (wide.empty()) return;
  TCleanupSlots& s = Slots();
  std::lock_guard<std::mutex> guard(s.lock);
  for (int i = 0; i < kSignalCleanupSlots; ++i) {
    if (s.fileUsed[i]) continue;
    s.files[i] = std::move(wide);
    s.fileUsed[i] = true;
    FSlot = i;
    return;
  }
}

TRemoveOnSignal::~TRemoveOnSignal() {
  if (FSlot < 0) return;
  TCleanupSlots& s = Slots();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.fileUsed[FSlot] = false;
    s.files[FSlot].clear();
  }
  s.fileReleased.notify_all();
}

}  // namespace platform

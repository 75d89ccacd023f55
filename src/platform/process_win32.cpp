#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

constexpr size_t kReadChunk = 4096;
constexpr UINT kKilledExitCode = 1;
// How long the cleanup waits for killed children to let go of their files.
constexpr DWORD kChildEndWaitMs = 2000;
// How long it waits for the program's own hold on a file it is to remove
// (see RemoveFiles); the process ends either way.
constexpr auto kOwnerWait = std::chrono::seconds(10);

// ------------------------------------------------------------ cleanup
// The console control handler runs on a thread of its own, so a mutex
// guards what it reads.

constexpr int kChildSlots = 256;

struct TCleanupSlots {
  std::mutex lock;
  std::condition_variable fileReleased;  // a file's registration ended
  HANDLE children[kChildSlots] = {};
  std::wstring files[kSignalCleanupSlots];
  bool fileUsed[kSignalCleanupSlots] = {};
  // Set once a console event is being handled: from then on no child starts,
  // since the handler would neither kill it nor be able to remove its output.
  bool ending = false;
  int handlersRunning = 0;
};

TCleanupSlots& Slots() {
  static TCleanupSlots slots;
  return slots;
}

// Gives the child a place where the handler finds it; false once a console
// event is being handled. `slot` is -1 when every place is taken: the child
// then runs without that guard.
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

BOOL WINAPI OnConsoleEvent(DWORD event) { return CleanUpOnConsoleEvent(event) ? TRUE : FALSE; }

// Every child of a TChildProcess joins this job; the system closes its one
// handle when the process ends, however it ends, and the job's children die.
HANDLE MakeKillJob() {
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    ::CloseHandle(job);
    return nullptr;
  }
  return job;
}

HANDLE KillJob() {
  static const HANDLE job = MakeKillJob();  // never closed: the process's end does that
  return job;
}

void CloseAndClear(void*& h) {
  if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(static_cast<HANDLE>(h));
  h = nullptr;
}

// Windows paths hold no double quote, so a path between quotes needs no escape.
bool NeedsQuotes(const std::string& arg) {
  return arg.empty() || arg.find_first_of(" \t\\") != std::string::npos;
}

struct TPipe {
  THandle read;
  THandle write;
};

// A pipe whose `childEnd` side alone is inherited.
bool MakePipe(TPipe& pipe, bool childReads) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  if (!::CreatePipe(&r, &w, &sa, 0)) return false;
  pipe.read = THandle(r);
  pipe.write = THandle(w);
  HANDLE ours = childReads ? w : r;
  return ::SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0) != 0;
}


// Starts the program; the process handle when asked for, else it is closed.
bool Launch(const std::vector<std::string>& argv, THandle* process) {
  if (argv.empty()) return false;
  std::vector<std::string> args = argv;
  if (args[0].find('\\') == std::string::npos) {
    std::string found = FindInPath(args[0]);
    if (!found.empty()) args[0] = found;
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  std::wstring line = Widen(CommandLineOf(args));
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
    return false;
  ::CloseHandle(pi.hThread);
  if (process) *process = THandle(pi.hProcess);
  else ::CloseHandle(pi.hProcess);
  return true;
}

}  // namespace

// The command line: every argument that is a path (or empty) between double quotes.
std::string CommandLineOf(const std::vector<std::string>& argv) {
  std::string line;
  for (const auto& arg : argv) {
    if (!line.empty()) line += ' ';
    line += NeedsQuotes(arg) ? "\"" + arg + "\"" : arg;
  }
  return line;
}

TChildProcess::~TChildProcess() {
  if (FProcess != nullptr && !FEnded) {
    // Never leave a child behind.
    ::TerminateProcess(static_cast<HANDLE>(FProcess), kKilledExitCode);
    ::WaitForSingleObject(static_cast<HANDLE>(FProcess), INFINITE);
  }
  Forget();  // before the handle the cleanup would use is closed
  CloseAll();
}

void TChildProcess::CloseAll() {
  CloseAndClear(FInput);
  CloseAndClear(FError);
  CloseAndClear(FProcess);
}

bool TChildProcess::Start(const std::vector<std::string>& argv) {
  if (argv.empty() || FProcess != nullptr) {
    FErrorCode = ERROR_INVALID_PARAMETER;
    return false;
  }
  TPipe in, err;
  if (!MakePipe(in, true) || !MakePipe(err, false)) {
    FErrorCode = static_cast<int>(::GetLastError());
    return false;
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  si.hStdInput = in.read.Get();
  si.hStdOutput = INVALID_HANDLE_VALUE;
  si.hStdError = err.write.Get();
  std::wstring line = Widen(CommandLineOf(argv));
  PROCESS_INFORMATION pi{};
  // Suspended until it is in the job, so not even its first steps escape it.
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                        nullptr, &si, &pi)) {
    FErrorCode = static_cast<int>(::GetLastError());
    return false;
  }
  // A system that refuses the job (an older one, inside a job of its own)
  // still runs the child, only without that guard.
  if (HANDLE job = KillJob()) ::AssignProcessToJobObject(job, pi.hProcess);
  if (!RegisterChild(pi.hProcess, FCleanupSlot)) {
    ::TerminateProcess(pi.hProcess, kKilledExitCode);  // it never ran
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    FErrorCode = ERROR_OPERATION_ABORTED;
    return false;
  }
  FProcess = pi.hProcess;
  FPid = static_cast<int>(pi.dwProcessId);
  ::ResumeThread(pi.hThread);
  ::CloseHandle(pi.hThread);
  FInput = in.write.Release();
  FError = err.read.Release();
  return true;
}

void TChildProcess::Forget() {
  if (FCleanupSlot < 0) return;
  TCleanupSlots& s = Slots();
  std::lock_guard<std::mutex> guard(s.lock);
  s.children[FCleanupSlot] = nullptr;
  FCleanupSlot = -1;
}

void TChildProcess::Wait(int sliceMs, const std::function<void()>& onWork) {
  if (FProcess == nullptr || FEnded) return;
  while (!FEnded) {
    if (::WaitForSingleObject(static_cast<HANDLE>(FProcess), static_cast<DWORD>(sliceMs)) ==
        WAIT_OBJECT_0) {
      DWORD code = 0;
      ::GetExitCodeProcess(static_cast<HANDLE>(FProcess), &code);
      FExitCode = static_cast<int>(code);
      FEnded = true;
      Forget();
    }
    if (onWork) onWork();
  }
}

void TChildProcess::ReadAvailable(std::string& out) {
  if (FError == nullptr) return;
  HANDLE h = static_cast<HANDLE>(FError);
  for (;;) {
    DWORD available = 0;
    if (!::PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) {
      CloseAndClear(FError);  // every writer is gone
      return;
    }
    if (available == 0) return;
    char buf[kReadChunk];
    DWORD got = 0;
    if (!::ReadFile(h, buf, available < sizeof buf ? available : sizeof buf, &got, nullptr) ||
        got == 0)
      return;
    out.append(buf, got);
  }
}

bool TChildProcess::WriteInput(const std::string& bytes) {
  if (FInput == nullptr || FEnded) return false;
  DWORD put = 0;
  return ::WriteFile(static_cast<HANDLE>(FInput), bytes.data(), static_cast<DWORD>(bytes.size()),
                     &put, nullptr) &&
         put == bytes.size();
}

bool TChildProcess::Terminate(bool) {
  if (FProcess == nullptr || FEnded) return false;
  return ::TerminateProcess(static_cast<HANDLE>(FProcess), kKilledExitCode) != 0;
}

bool StartDetached(const std::vector<std::string>& argv) { return Launch(argv, nullptr); }

int RunAndWait(const std::vector<std::string>& argv) {
  THandle process;
  if (!Launch(argv, &process)) return -1;
  ::WaitForSingleObject(process.Get(), INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.Get(), &code);
  return static_cast<int>(code);
}

std::string FindInPath(const std::string& name) {
  wchar_t buf[MAX_PATH + 1];
  DWORD n = ::SearchPathW(nullptr, Widen(name).c_str(), L".exe", MAX_PATH + 1, buf, nullptr);
  return n == 0 || n > MAX_PATH ? std::string() : Narrow(std::wstring_view(buf, n));
}

bool CleanUpOnConsoleEvent(unsigned long event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      TCleanupSlots& s = Slots();
      std::unique_lock<std::mutex> guard(s.lock);
      s.ending = true;
      ++s.handlersRunning;
      KillChildren(s);
      RemoveFiles(s, guard);
      --s.handlersRunning;
      break;
    }
    default:
      break;
  }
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

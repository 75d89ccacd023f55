#include "platform/child_table_win32.h"
#include "platform/process.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

constexpr size_t kReadChunk = 4096;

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
  CloseAndClear(FJob);
}

bool TChildProcess::Start(const std::vector<std::string>& argv, TChildOutput output) {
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
  si.hStdOutput = output == TChildOutput::WithErrors ? err.write.Get() : INVALID_HANDLE_VALUE;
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
  // A job of its own inside that one (a system before Windows 8 nests no
  // jobs: the child then goes with the process only).
  if (HANDLE own = MakeKillJob()) {
    if (::AssignProcessToJobObject(own, pi.hProcess))
      FJob = own;
    else
      ::CloseHandle(own);
  }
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
  ForgetChild(FCleanupSlot);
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
      // What it started and left running goes with it.
      if (FJob != nullptr) ::TerminateJobObject(static_cast<HANDLE>(FJob), kKilledExitCode);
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

}  // namespace platform

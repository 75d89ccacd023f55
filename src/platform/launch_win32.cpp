/*
 * Both ways of starting go through Launch, which finds the program, builds one command line and
 * calls CreateProcessW. The caller's pointer decides who owns the process handle: RunAndWait takes
 * it to wait and read the exit code, StartDetached passes null and it is closed at once.
 */
#include <vector>

#include "platform/launch.h"
#include "platform/process.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

// Starts the program; the process handle when asked for, else it is closed.
bool Launch(const std::vector<std::string>& argv, THandle* process) {
  if (argv.empty()) return false;
  std::vector<std::string> args = argv;
  // A name with a backslash is used as it stands. A bare name that is not found stays unchanged
  // and is left to CreateProcessW.
  if (args[0].find('\\') == std::string::npos) {
    std::string found = FindInPath(args[0]);
    if (!found.empty()) args[0] = found;
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  // CreateProcessW may write into the command line, so it needs a modifiable string of its own.
  std::wstring line = Widen(CommandLineOf(args));
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
    return false;
  ::CloseHandle(pi.hThread);
  if (process)
    *process = THandle(pi.hProcess);
  else
    ::CloseHandle(pi.hProcess);
  return true;
}

}  // namespace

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
  // When the buffer is too small, SearchPathW returns the size needed, so a value above MAX_PATH
  // means that buf holds no result.
  return n == 0 || n > MAX_PATH ? std::string() : Narrow(std::wstring_view(buf, n));
}

}  // namespace platform

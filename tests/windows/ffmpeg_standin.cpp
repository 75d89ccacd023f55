// A stand-in ffmpeg.exe for the tests under wine: it hands its arguments to
// the system's ffmpeg, with every Windows path turned into the Linux path
// wine maps it to, and lets the child use its own standard handles, so "q" on
// standard input and the progress on standard error pass straight through.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/conventions.h"
#include "platform/unicode.h"

namespace {

std::wstring Wide(const std::string& s) {
  std::u16string u = rillwerk::Utf8ToUtf16(s);
  return std::wstring(u.begin(), u.end());
}

std::string Utf8(const std::wstring& w) {
  return rillwerk::Utf16ToUtf8(std::u16string(w.begin(), w.end()));
}

// Wine's own mapping of a Windows path to the Linux file behind it.
std::string UnixPath(const std::string& windowsPath) {
  using TMap = char*(CDECL*)(const wchar_t*);
  auto map = reinterpret_cast<TMap>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (map == nullptr) return windowsPath;
  char* unix = map(Wide(windowsPath).c_str());
  if (unix == nullptr) return windowsPath;
  std::string out = unix;
  ::HeapFree(::GetProcessHeap(), 0, unix);
  return out;
}

bool IsWindowsPath(const std::string& arg) {
  return arg.size() > 2 && arg[1] == ':' && arg[2] == '\\';
}

// Quoted for the usual argument rules, which wine applies for the Linux child.
std::string Quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

}  // namespace

int main() {
  std::string line = Utf8(::GetCommandLineW());
  std::vector<std::string> args = rillwerk::SplitCommandLine(line);
  // Wine hands a Linux child our standard input and output, but neither our
  // standard error nor, through the process handle, its end and exit status.
  // So the shell moves ffmpeg's error output onto the output we give it (our
  // error output) and leaves the status in a file that appears at the end.
  wchar_t temp[MAX_PATH + 1];
  ::GetTempPathW(MAX_PATH + 1, temp);
  const std::string status = Utf8(temp) + "sondrel-standin-" + std::to_string(::GetCurrentProcessId());
  const std::string unixStatus = UnixPath(status);
  std::string command = "/bin/sh -c \"/usr/bin/ffmpeg \\\"$@\\\" 2>&1; echo $? >" + unixStatus +
                        ".tmp; mv " + unixStatus + ".tmp " + unixStatus + "\" sh";
  for (size_t i = 1; i < args.size(); ++i)
    command += " " + Quoted(IsWindowsPath(args[i]) ? UnixPath(args[i]) : args[i]);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = ::GetStdHandle(STD_ERROR_HANDLE);
  si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  std::wstring wide = Wide(command);
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, wide.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    return 127;
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  const std::wstring statusFile = Wide(status);
  HANDLE h;
  while ((h = ::CreateFileW(statusFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr)) == INVALID_HANDLE_VALUE)
    ::Sleep(20);
  char buf[16] = {};
  DWORD got = 0;
  ::ReadFile(h, buf, sizeof buf - 1, &got, nullptr);
  ::CloseHandle(h);
  return std::atoi(buf);
}

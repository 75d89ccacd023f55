// A stand-in ffmpeg.exe for the tests under wine: it hands its arguments to
// the system's ffmpeg, with every Windows path turned into the Linux path
// wine maps it to, and relays "q" on standard input and the progress on
// standard error. A unit test that writes the encoder's behaviour as a
// shell script puts a copy of this program beside the script, which then
// runs instead of ffmpeg.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/conventions.h"
#include "platform/unicode.h"

namespace {

std::wstring Wide(const std::string& s) {
  std::u16string u = platform::Utf8ToUtf16(s);
  return std::wstring(u.begin(), u.end());
}

std::string Utf8(const std::wstring& w) {
  return platform::Utf16ToUtf8(std::u16string(w.begin(), w.end()));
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

// Z:\x and its long form \\?\Z:\x.
bool IsWindowsPath(const std::string& arg) {
  const size_t at = arg.rfind("\\\\?\\", 0) == 0 ? 4 : 0;
  return arg.size() > at + 2 && arg[at + 1] == ':' && arg[at + 2] == '\\';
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

// Appends what arrives on our standard input to the file the shell hands on
// to ffmpeg's standard input.
DWORD WINAPI RelayInput(void* file) {
  char buf[256];
  DWORD got = 0, put = 0;
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  while (::ReadFile(in, buf, sizeof buf, &got, nullptr) && got > 0)
    ::WriteFile(static_cast<HANDLE>(file), buf, got, &put, nullptr);
  return 0;
}

HANDLE OpenShared(const std::string& path, DWORD access, DWORD disposition) {
  return ::CreateFileW(Wide(path).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Passes on what ffmpeg has added to its error file since the last call.
void RelayErrors(HANDLE errFile, HANDLE err) {
  char buf[4096];
  DWORD got = 0, put = 0;
  while (errFile != INVALID_HANDLE_VALUE && ::ReadFile(errFile, buf, sizeof buf, &got, nullptr) &&
         got > 0)
    ::WriteFile(err, buf, got, &put, nullptr);
}

// With SONDREL_STANDIN_FAIL set, an input whose path holds its text fails
// as a broken encoder run does.
bool FailsOn(const std::vector<std::string>& args) {
  wchar_t text[256];
  const DWORD n = ::GetEnvironmentVariableW(L"SONDREL_STANDIN_FAIL", text, 256);
  if (n == 0 || n >= 256) return false;
  const auto in = std::find(args.begin(), args.end(), "-i");
  return in != args.end() && in + 1 != args.end() &&
         (in + 1)->find(Utf8(std::wstring(text, n))) != std::string::npos;
}

// The Linux program that does the work: the system's ffmpeg, or the shell
// script that a test put beside this program, named as it is with ".sh".
std::string Worker() {
  wchar_t self[MAX_PATH + 1];
  const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  std::string script = Utf8(std::wstring(self, n));
  script = script.substr(0, script.rfind('.')) + ".sh";
  if (::GetFileAttributesW(Wide(script).c_str()) == INVALID_FILE_ATTRIBUTES)
    return "/usr/bin/ffmpeg";
  return "/bin/sh " + Quoted(UnixPath(script));
}

int main() {
  std::string line = Utf8(::GetCommandLineW());
  std::vector<std::string> args = platform::SplitCommandLine(line);
  if (FailsOn(args)) {
    const char said[] = "Invalid data found when processing input\r\n";
    DWORD put = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), said, sizeof said - 1, &put, nullptr);
    return 1;
  }
  // Wine gives a Linux child neither the pipes of a Windows program nor, through
  // the process handle, its end and exit status. So ffmpeg's standard input
  // and error go through files, relayed from and to our pipes, and the shell
  // leaves the status in a file that appears at the end.
  wchar_t temp[MAX_PATH + 1];
  ::GetTempPathW(MAX_PATH + 1, temp);
  // Wine reuses process ids, and an encoder left running by a killed run
  // writes its status late: the time keeps the names apart.
  const std::string base = Utf8(temp) + "sondrel-standin-" +
                           std::to_string(::GetCurrentProcessId()) + "-" +
                           std::to_string(::GetTickCount64());
  HANDLE inFile = OpenShared(base + ".in", GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE errFile = OpenShared(base + ".err", GENERIC_READ, CREATE_ALWAYS);
  const std::string s = UnixPath(base);
  std::string script =
      "S=\\\"$0\\\"; { tail -c +1 -f \\\"$S.in\\\" & echo $! >\\\"$S.tp\\\"; wait; } 2>/dev/null | "
      "{ \\\"$@\\\" 2>>\\\"$S.err\\\"; r=$?; kill $(cat \\\"$S.tp\\\"); "
      "echo $r >\\\"$S.tmp\\\"; mv \\\"$S.tmp\\\" \\\"$S\\\"; }";
  // A session of its own: the terminal's Ctrl+C would otherwise stop the Linux
  // ffmpeg by itself, and a test could not tell what sondrel cleaned up.
  std::string command =
      "/usr/bin/setsid /bin/sh -c \"" + script + "\" " + Quoted(s) + " " + Worker();
  // With SONDREL_STANDIN_REALTIME set the input is read at its own speed, so
  // a conversion lasts as long as the audio: time for keys while it runs.
  if (::GetEnvironmentVariableW(L"SONDREL_STANDIN_REALTIME", nullptr, 0) > 0) command += " -re";
  for (size_t i = 1; i < args.size(); ++i)
    command += " " + Quoted(IsWindowsPath(args[i]) ? UnixPath(args[i]) : args[i]);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  std::wstring wide = Wide(command);
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
    return 127;
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  ::CreateThread(nullptr, 0, RelayInput, inFile, 0, nullptr);
  HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  HANDLE status;
  while ((status = OpenShared(base, GENERIC_READ, OPEN_EXISTING)) == INVALID_HANDLE_VALUE) {
    RelayErrors(errFile, err);
    ::Sleep(50);
  }
  RelayErrors(errFile, err);
  char buf[16] = {};
  DWORD got = 0;
  ::ReadFile(status, buf, sizeof buf - 1, &got, nullptr);
  ::CloseHandle(status);
  ::CloseHandle(errFile);
  for (const char* end : {"", ".in", ".err", ".tp"}) ::DeleteFileW(Wide(base + end).c_str());
  ::ExitProcess(static_cast<UINT>(std::atoi(buf)));
}

// Reads the console's title for the tests under wine, as a program sharing
// the console sees it:
//
//   console_title OUTFILE TITLE|- [PROGRAM ARGS...]
//
// sets TITLE first (unless "-"), appends the title (GetConsoleTitleW) to
// OUTFILE as a UTF-8 line, and, with a PROGRAM, runs it on the same console,
// waits for it, and appends the title once more. Ctrl+C and Ctrl+Break are
// the program's to handle; this one outlives them to read the title after.
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/conventions.h"
#include "platform/launch.h"
#include "platform/unicode.h"

namespace {

constexpr DWORD kTitleChars = 32768;

std::string ConsoleTitle() {
  std::wstring title(kTitleChars, L'\0');
  const DWORD n = ::GetConsoleTitleW(title.data(), kTitleChars);
  title.resize(n < kTitleChars ? n : 0);
  return platform::Utf16ToUtf8(std::u16string(title.begin(), title.end()));
}

void Append(const std::string& file, const std::string& line) {
  std::ofstream(file, std::ios::binary | std::ios::app) << line << "\n";
}

BOOL WINAPI Outlive(DWORD) { return TRUE; }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::ProgramArguments(argc, argv);
  if (args.size() < 2) return 2;
  if (args[1] != "-") {
    const std::u16string title = platform::Utf8ToUtf16(args[1]);
    ::SetConsoleTitleW(std::wstring(title.begin(), title.end()).c_str());
  }
  Append(args[0], ConsoleTitle());
  if (args.size() > 2) {
    ::SetConsoleCtrlHandler(Outlive, TRUE);
    platform::RunAndWait(std::vector<std::string>(args.begin() + 2, args.end()));
    Append(args[0], ConsoleTitle());
  }
  return 0;
}

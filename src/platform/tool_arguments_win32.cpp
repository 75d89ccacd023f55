/*
 * Cuts the process's UTF-16 command line into UTF-8 words and drops the first, the program's name.
 */
#include "platform/tool_arguments.h"
#include "platform/wide_win32.h"

#include <shellapi.h>

namespace platform {

std::vector<std::string> SplitToolCommandLine(const std::string& line) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(Widen(line).c_str(), &count);
  std::vector<std::string> args;
  // A failed split gives an empty list, hence the caller's test before erasing.
  if (words == nullptr) return args;
  for (int i = 0; i < count; ++i) args.push_back(Narrow(words[i]));
  ::LocalFree(words);
  return args;
}

std::vector<std::string> ToolArguments(int, char**) {
  std::vector<std::string> args = SplitToolCommandLine(Narrow(::GetCommandLineW()));
  if (!args.empty()) args.erase(args.begin());
  return args;
}

}  // namespace platform

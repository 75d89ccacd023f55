#include <gtest/gtest.h>

#include "platform/tool_arguments.h"

namespace platform {
namespace {

// The C runtime's rules, as every Windows tool has them: a backslash before a
// quote escapes it; characters beyond the ANSI code page stay.
TEST(CommandLineWin32, ToolArgumentsAreCutAsTheRuntimeCutsThem) {
  const struct {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"sondrel-info.exe --title \"Gr\xC3\xB6\xC3\x9F"
       "e \xC3\x84rger\" E:\\x.mp3",
       {"sondrel-info.exe", "--title",
        "Gr\xC3\xB6\xC3\x9F"
        "e \xC3\x84rger",
        "E:\\x.mp3"}},
      {"\"C:\\Programme\\Sondrel\\sondrel-info.exe\" \"D:\\\xE6\x97\xA5\xE6\x9C\xAC\\\"",
       {"C:\\Programme\\Sondrel\\sondrel-info.exe", "D:\\\xE6\x97\xA5\xE6\x9C\xAC\""}},
      {"x --comment \"say \\\"hi\\\"\" a\\\\\"b c\"", {"x", "--comment", "say \"hi\"", "a\\b c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitToolCommandLine(c.line), c.args) << c.line;
}

}  // namespace
}  // namespace platform

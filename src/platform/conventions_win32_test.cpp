#include <gtest/gtest.h>

#include "platform/conventions.h"

namespace platform {
namespace {

TEST(CommandLineWin32, SplitsByTheProgramsOwnRules) {
  const struct {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"c:\\a d:\\b", {"c:\\a", "d:\\b"}},
      {"  c:\\a \t\x01 d:\\b  ", {"c:\\a", "d:\\b"}},
      // A backslash before a quote is an ordinary character.
      {"\"c:\\Hörspiele\\\" \"d:\\Neu Ordner\\\"", {"c:\\Hörspiele\\", "d:\\Neu Ordner\\"}},
      {"c:\\x\" y\"z /O:1", {"c:\\x yz", "/O:1"}},
      // Empty quotes at the start of an argument give no argument.
      {"\"\" a \"\"\"\" \"\"b", {"a", "b"}},
      {"/E:\"mein log\" a|b", {"/E:mein log", "a|b"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

}  // namespace
}  // namespace platform

#include <gtest/gtest.h>

#include "platform/console_streams.h"

namespace platform {
namespace {

// A character cut between two writes reaches the console whole, once.
TEST(ConsoleStreamsWin32, TakesCompleteCharactersWithCrLf) {
  const struct {
    std::vector<std::string> pieces;
    std::vector<std::u16string> taken;
  } cases[] = {
      {{"Gr\xC3\xB6\xC3\x9F"
        "e\n"},
       {u"Gr\u00F6\u00DFe\r\n"}},
      {{"H\xC3", "\xB6rb\xC3\xBC", "cher"}, {u"H", u"\u00F6rb\u00FC", u"cher"}},
      {{"\xE6\x97", "\xA5", "\xF0\x9F\x8E", "\xB5!"}, {u"", u"\u65E5", u"", u"\U0001F3B5!"}},
      {{"a\nb\n"}, {u"a\r\nb\r\n"}},
      {{"kaputt\xFF", "x"}, {u"kaputt\uFFFD", u"x"}},
  };
  for (const auto& c : cases) {
    std::string pending;
    std::vector<std::u16string> taken;
    for (const auto& piece : c.pieces) {
      pending += piece;
      taken.push_back(TakeConsoleText(pending));
    }
    EXPECT_EQ(taken, c.taken) << c.pieces.front();
    EXPECT_TRUE(pending.empty());
  }
}

}  // namespace
}  // namespace platform

// POSIX: keys come through a terminal's bytes (escape sequences, UTF-8),
// which the Windows console hands over as events.
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <vector>

#include "helpers/stdin_feed.h"

namespace platform {
namespace {

using testhelpers::TStdinFeed;

// Feeds the bytes as standard input and collects keys until the end is reported. A key without
// character appears as 0. The limit of 100 lets the test finish even if the end never comes.
std::vector<char32_t> AllKeys(const std::string& bytes) {
  TStdinFeed in(bytes);
  EXPECT_TRUE(in.Ok());
  std::vector<char32_t> keys;
  for (int i = 0; i < 100; ++i) {
    TKey k = ReadKey();
    if (k.end) break;
    keys.push_back(k.ch);
  }
  return keys;
}

TEST(ReadKey, DecodesCharactersAndSwallowsSequences) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> keys;
  };
  // In the malformed case 0xFF and 0x80 can't start a character and give one 0 each; 0xC3 gives a
  // 0 too, but the '(' after it is kept as the next key. Overlong and surrogate forms are read
  // whole before they are rejected, so three bytes give a single 0.
  const Case cases[] = {
      {"ascii", "jn", {U'j', U'n'}},
      {"CR, LF and CR LF are one Enter each",
       "\r\n\n\r\rx",
       {kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, U'x'}},
      {"UTF-8", "\xc3\xa4\xe2\x82\xac\xf0\x9f\x8e\xb5", {U'ä', U'€', 0x1F3B5}},
      {"lone Escape", "\x1b", {kKeyEscape}},
      {"arrow and function key", "\x1b[A\x1b[15~x", {0, 0, U'x'}},
      {"SS3 key", "\x1bOPy", {0, U'y'}},
      {"Alt+x is Escape then x", "\x1bx", {kKeyEscape, U'x'}},
      {"two Escapes", "\x1b\x1b", {kKeyEscape, kKeyEscape}},
      {"malformed bytes",
       "\xff\x80"
       "a\xc3(",
       {0, 0, U'a', 0, U'('}},
      {"overlong and surrogate", "\xe0\x80\xaf\xed\xa0\x80z", {0, 0, U'z'}},
      {"cut sequence at end", "\x1b[1;", {0}},
  };
  for (const Case& f : cases) EXPECT_EQ(AllKeys(f.bytes), f.keys) << f.name;
}

// A second call must report the end again rather than block or return a key.
TEST(ReadKey, EndOfInputIsReportedEveryTime) {
  TStdinFeed in("");
  EXPECT_TRUE(in.Ok());
  EXPECT_TRUE(ReadKey().end);
  EXPECT_TRUE(ReadKey().end);
}

TEST(Terminal, NothingWaitsWithoutTerminal) {
  TStdinFeed in("abc");
  EXPECT_TRUE(in.Ok());
  EXPECT_FALSE(KeyWaiting());
  // The first byte is still there, so KeyWaiting consumed nothing.
  EXPECT_EQ(ReadKey().ch, U'a');
}

}  // namespace
}  // namespace platform

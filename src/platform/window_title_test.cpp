/*
 * Compares the sequence builders with exact bytes; no terminal is needed, as they only return
 * strings.
 */
#include "platform/window_title.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The dash is E2 80 93, so a filter on single bytes from 80 to 9F would break it; the C1 check has
// to see decoded characters. C2 9B goes as U+009B, while C2 A0, just past the range, stays.
TEST(RunProgressSequences, TitleWithoutControlCharacters) {
  struct Case {
    const char* name;
    std::string title;
    std::string plain;
  } const cases[] = {
      {"umlauts and dashes stay", "sondrel – Hörbücher ß", "sondrel – Hörbücher ß"},
      {"BEL would end the sequence",
       "a\x07"
       "b",
       "ab"},
      {"ESC would start another", "a\x1b]0;b", "a]0;b"},
      {"line ends and tabs", "a\r\nb\tc", "abc"},
      {"DEL and C1 (CSI U+009B)",
       "a\x7f"
       "b\xc2\x9b"
       "c\xc2\xa0"
       "d",
       "abc\xc2\xa0"
       "d"},
      {"malformed bytes",
       "a\xff"
       "b\xc3",
       "ab"},
  };
  for (const Case& f : cases) EXPECT_EQ(PlainTitle(f.title), f.plain) << f.name;
  EXPECT_EQ(TitleSequence("a\x07"
                          "b"),
            "\x1b]0;ab\x07");
}

// The values -4 and 101 lie just outside the range and must give the bytes of 0 and 100.
TEST(RunProgressSequences, ProgressClamped) {
  struct Case {
    int percent;
    const char* sequence;
  } const cases[] = {
      {0, "\x1b]9;4;1;0\x07"},  {37, "\x1b]9;4;1;37\x07"},   {100, "\x1b]9;4;1;100\x07"},
      {-4, "\x1b]9;4;1;0\x07"}, {101, "\x1b]9;4;1;100\x07"},
  };
  for (const Case& f : cases) EXPECT_EQ(ProgressSequence(f.percent), f.sequence) << f.percent;
}

}  // namespace
}  // namespace platform

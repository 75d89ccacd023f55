/*
 * Runs the Windows converter on known texts in several code pages, then on code page 0 and on the
 * failing and unmappable cases.
 */
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

// `bytes` and `utf8` hold the same text, so one row serves both directions.
struct TCase {
  uint32_t codePage;
  std::string bytes;
  std::string utf8;
};

TEST(CodePageWin32, DecodesAndEncodesByCodePageNumber) {
  // The 932 row has two bytes to a character: four bytes become two characters and six bytes of
  // UTF-8.
  const TCase cases[] = {
      {1251, "\xC0\xE1", "\xD0\x90\xD0\xB1"},  // Cyrillic А б
      {1252, "\xC4pfel \x80", "\xC3\x84pfel \xE2\x82\xAC"},
      {850, "\x8E", "\xC3\x84"},                              // Ä in the DOS code page
      {932, "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},  // 日本 in Shift-JIS
      {65001, "\xC3\xBC", "\xC3\xBC"},
  };
  for (const TCase& c : cases) {
    std::string decoded, encoded;
    // A failed expectation does not end the loop; the code page printed with it names the row.
    EXPECT_TRUE(CodePageToUtf8(c.bytes, c.codePage, decoded)) << c.codePage;
    EXPECT_EQ(decoded, c.utf8) << c.codePage;
    EXPECT_TRUE(Utf8ToCodePage(c.utf8, c.codePage, encoded)) << c.codePage;
    EXPECT_EQ(encoded, c.bytes) << c.codePage;
  }
}

TEST(CodePageWin32, ZeroIsTheSystemAnsiCodePage) {
  std::string viaZero, viaNumber;
  ASSERT_TRUE(CodePageToUtf8("\xE4\xDF\x80", 0, viaZero));
  ASSERT_TRUE(CodePageToUtf8("\xE4\xDF\x80", ::GetACP(), viaNumber));
  EXPECT_EQ(viaZero, viaNumber);
  EXPECT_EQ(AnsiToUtf8("\xE4\xDF\x80"), viaNumber);
  // The way back relies on an ANSI code page that maps these three bytes reversibly, as 1252 does.
  EXPECT_EQ(Utf8ToAnsi(viaNumber), "\xE4\xDF\x80");
}

TEST(CodePageWin32, UnknownCodePageFailsAndUnmappableBecomesQuestionMark) {
  // Filled beforehand, so that finding it empty proves the failed call cleared it.
  std::string out = "x";
  EXPECT_FALSE(CodePageToUtf8("abc", 12345, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(Utf8ToCodePage("abc", 12345, out));
  // Omega has no Windows-1252 byte; no look-alike 'O' is put in its place.
  ASSERT_TRUE(Utf8ToCodePage("\xCE\xA9mega", 1252, out));
  EXPECT_EQ(out, "?mega");
}

}  // namespace
}  // namespace platform

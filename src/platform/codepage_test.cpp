#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(CodePage, AnsiIsWindows1252) {
  // The literal breaks before "e" because that letter is a hex digit and would be read into the
  // escape.
  EXPECT_EQ(
      "Gr\xC3\xBC\xC3\x9F"
      "e",
      AnsiToUtf8("Gr\xFC\xDF"
                 "e"));
  EXPECT_EQ("\xE2\x82\xAC", AnsiToUtf8("\x80"));  // euro sign
  EXPECT_EQ(
      "Gr\xFC\xDF"
      "e",
      Utf8ToAnsi("Gr\xC3\xBC\xC3\x9F"
                 "e"));
  EXPECT_EQ("\x80", Utf8ToAnsi("\xE2\x82\xAC"));
  EXPECT_EQ("?", Utf8ToAnsi("\xD0\x96"));  // Cyrillic Zhe has no counterpart
}

TEST(CodePage, ChosenCodePageAndUnknownOne) {
  std::string out;
  ASSERT_TRUE(CodePageToUtf8("\xC0\xE1", 1251, out));
  EXPECT_EQ("\xD0\x90\xD0\xB1", out);  // Cyrillic A, be
  ASSERT_TRUE(Utf8ToCodePage("\xD0\x90\xD0\xB1", 1251, out));
  EXPECT_EQ("\xC0\xE1", out);
  // `out` still holds two bytes here, so the check after it shows that a failure clears it.
  EXPECT_FALSE(CodePageToUtf8("abc", 4711, out));
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(CodePageToUtf8("\x82\xA0", 932, out));  // Shift-JIS hiragana a
  EXPECT_EQ("\xE3\x81\x82", out);
}

TEST(CodePage, WhatACodePageHolds) {
  const struct {
    char32_t c;
    uint32_t codePage;
    bool fits;
  } cases[] = {
      {U'a', 850, true},           {U'\u00F6', 850, true},   {U'\u00F6', 1252, true},
      {U'\u20AC', 1252, true},     {U'\u20AC', 850, false},  {U'\u65E5', 1252, false},
      {U'\u65E5', 932, true},      {U'\u0416', 1252, false}, {U'\u0416', 1251, true},
      {U'?', 1252, true},          {U'\u65E5', 65001, true}, {U'\U0001F3B5', 65001, true},
      {U'\U0001F3B5', 850, false}, {U'\u00F6', 4711, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitsCodePage(c.c, c.codePage), c.fits)
        << static_cast<unsigned>(c.c) << " in " << c.codePage;
}

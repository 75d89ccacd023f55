/*
 * Compares both escaping functions with exact expected bytes, for characters that must change as
 * well as for those that must stay.
 */
#include "console/sichtbar.h"

#include <gtest/gtest.h>

namespace sondrel {
namespace {

// The NUL row passes its length of 3, because the literal alone would end at the NUL. "<" is
// escaped even where the input already looks like an escape, and the stray bytes FF and C3 come
// through untouched.
TEST(Sichtbar, ControlCharactersBecomeVisible) {
  const struct {
    std::string text;
    std::string sichtbar;
  } faelle[] = {
      {"/musik/Hörbuch 1/a.mp3", "/musik/Hörbuch 1/a.mp3"},
      {"a\nb.mp3", "a<U+000A>b.mp3"},
      {"a\r\n\tb", "a<U+000D><U+000A><U+0009>b"},
      {std::string("a\0b", 3), "a<U+0000>b"},
      {"\x1B[2Jx", "<U+001B>[2Jx"},
      {"x\x7Fy", "x<U+007F>y"},
      {"x\xC2\x85y", "x<U+0085>y"},
      {"x\xE2\x80\xA8y", "x<U+2028>y"},
      {"a<U+000A>b", "a<U+003C>U+000A>b"},
      {"Grüße€", "Grüße€"},
      {"kaputt\xFF\xC3", "kaputt\xFF\xC3"},
      {"", ""},
  };
  for (const auto& f : faelle) EXPECT_EQ(Sichtbar(f.text), f.sichtbar) << f.text;
}

// A character the console's or the log's code page lacks keeps its place in
// the same form instead of turning into "?".
TEST(Sichtbar, WhatTheCodePageLacksBecomesVisible) {
  // The literals are split after \xBC because the "c" of "cher" would otherwise be read as a
  // further hex digit. The euro sign fits 1252 but not 850, and U+1F3B5 shows that four digits are
  // only the minimum.
  const struct {
    std::string text;
    uint32_t codepage;
    std::string sichtbar;
  } faelle[] = {
      {"D:\\H\xC3\xB6rb\xC3\xBC"
       "cher\\\xE6\x97\xA5\xE6\x9C\xAC\\a.mp3",
       1252,
       "D:\\H\xC3\xB6rb\xC3\xBC"
       "cher\\<U+65E5><U+672C>\\a.mp3"},
      {"Preis \xE2\x82\xAC", 1252, "Preis \xE2\x82\xAC"},
      {"Preis \xE2\x82\xAC \xC3\x9F", 850, "Preis <U+20AC> \xC3\x9F"},
      {"\xD0\x96ukov \xF0\x9F\x8E\xB5", 1251, "\xD0\x96ukov <U+1F3B5>"},
      {"\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5", 65001,
       "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5"},
      {"<Inordner> a?b", 1252, "<Inordner> a?b"},
      {"", 850, ""},
  };
  for (const auto& f : faelle) EXPECT_EQ(SichtbarIn(f.text, f.codepage), f.sichtbar) << f.text;
}

}  // namespace
}  // namespace sondrel

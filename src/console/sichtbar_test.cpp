/*
 * Compares texts with their visible form, covering controls of one to three bytes, the escaped "<"
 * and malformed bytes.
 */
#include "console/sichtbar.h"

#include <gtest/gtest.h>

namespace sondrel {
namespace {

TEST(Sichtbar, ControlCharactersBecomeVisible) {
  const struct {
    // A std::string, because the case with an embedded NUL would end early as a C string.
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

}  // namespace
}  // namespace sondrel

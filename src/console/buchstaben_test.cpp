/*
 * Checks that the two case mappings invert each other on sample pairs, leave characters without a
 * partner alone, and that lowering a whole text keeps broken UTF-8.
 */
#include "console/buchstaben.h"

#include <gtest/gtest.h>

namespace sondrel {
namespace {

TEST(Buchstaben, UpperAndLowerCasePairs) {
  const std::pair<char32_t, char32_t> paare[] = {
      {U'A', U'a'}, {U'J', U'j'}, {U'Z', U'z'}, {U'Ä', U'ä'}, {U'Ö', U'ö'}, {U'Ü', U'ü'},
      {U'À', U'à'}, {U'Þ', U'þ'}, {U'Ÿ', U'ÿ'}, {U'Ł', U'ł'}, {U'Ž', U'ž'}, {U'Ā', U'ā'},
      {U'Ω', U'ω'}, {U'Я', U'я'}, {U'Ё', U'ё'},
  };
  for (const auto& [gross, klein] : paare) {
    EXPECT_EQ(GrossBuchstabe(klein), gross) << static_cast<uint32_t>(klein);
    EXPECT_EQ(KleinBuchstabe(gross), klein) << static_cast<uint32_t>(gross);
    EXPECT_EQ(GrossBuchstabe(gross), gross);
    EXPECT_EQ(KleinBuchstabe(klein), klein);
  }
}

TEST(Buchstaben, OthersUnchanged) {
  // × and ÷ lie among the Latin-1 letters, 0x20 apart like a letter pair, so a plain range shift
  // would turn one into the other.
  for (char32_t c : {U'1', U'-', U'ß', U'×', U'÷', U'\x1b', U'\r', U'€'}) {
    EXPECT_EQ(GrossBuchstabe(c), c);
    EXPECT_EQ(KleinBuchstabe(c), c);
  }
}

TEST(Buchstaben, LowerCaseTextKeepsMalformedBytes) {
  EXPECT_EQ(Kleinschreibung("/Musik/HÖRSPIELE/"), "/musik/hörspiele/");
  EXPECT_EQ(Kleinschreibung("A\xff" "B\xc3"), "a\xff" "b\xc3");
  // 0x28 cannot continue 0xC3, so it stays "(" and the Ä after it is still lowered.
  EXPECT_EQ(Kleinschreibung("\xc3\x28Ä"), "\xc3(ä");
  EXPECT_EQ(Kleinschreibung(""), "");
}

}  // namespace
}  // namespace sondrel

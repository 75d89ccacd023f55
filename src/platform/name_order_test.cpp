#include "platform/name_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using TNames = std::vector<std::string>;

TEST(NameOrder, UpcasesEachUnitByItsSimpleMapping) {
  struct Case {
    char16_t unit;
    char16_t upper;
  } const cases[] = {
      // clang-format off
      {u'a', u'A'}, {u'z', u'Z'}, {u'A', u'A'}, {u'0', u'0'}, {u'_', u'_'},
      {u'ä', u'Ä'}, {u'ö', u'Ö'}, {u'þ', u'Þ'}, {u'÷', u'÷'}, {u'ÿ', u'Ÿ'}, {u'µ', u'Μ'},
      // Pairs one apart: every second unit is the lower case.
      {u'ā', u'Ā'}, {u'Ā', u'Ā'}, {u'ă', u'Ă'}, {u'Ă', u'Ă'}, {u'ı', u'I'}, {u'ſ', u'S'},
      {u'ǆ', u'Ǆ'}, {u'ǅ', u'Ǆ'}, {u'ω', u'Ω'}, {u'ς', u'Σ'}, {u'я', u'Я'}, {u'ё', u'Ё'},
      {u'ⓐ', u'Ⓐ'}, {u'ａ', u'Ａ'}, {u'ẞ', u'ẞ'}, {u'\uFFFF', u'\uFFFF'},
      // No one-unit upper case: ß (SS), ǰ (J and a caron) stay as they are.
      {u'ß', u'ß'}, {u'ǰ', u'ǰ'},
      // Halves of a surrogate pair map to themselves.
      {0xD83D, 0xD83D}, {0xDE00, 0xDE00}, {0xDC80, 0xDC80},
      // clang-format on
  };
  for (const Case& f : cases)
    EXPECT_EQ(UpcaseUnit(f.unit), f.upper) << std::hex << static_cast<int>(f.unit);
}

TEST(NameOrder, UnitsOfAName) {
  struct Case {
    const char* name;
    std::u16string units;
  } const cases[] = {
      {"a.mp3", u"a.mp3"},
      {"H\xC3\xB6rbuch", u"Hörbuch"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      // A byte that starts no character is a unit of its own, unpaired.
      {"\xFF", std::u16string(1, 0xDCFF)},
      {"a\xC3", std::u16string{u'a', 0xDCC3}},
      {"\xED\xA0\x80", std::u16string{0xDCED, 0xDCA0, 0xDC80}},  // an encoded surrogate
  };
  for (const Case& f : cases) EXPECT_EQ(NameUnits(f.name), f.units) << f.name;
}

// Each list in the order NTFS lists the names.
const TNames kOrdered[] = {
    // Letters without regard to case (bytes would give B, D, a, c).
    {"alpha.mp3", "Beta.mp3", "charlie.mp3", "DELTA.mp3"},
    // Digits before letters, digit by digit (no numeric order), "." first.
    {"01.mp3", "1.mp3", "10.mp3", "2.mp3", "A.mp3"},
    // Blank, "-", "." and digits before the letters; "_" behind them, since
    // the letters are compared in upper case.
    {"a b.mp3", "a-b.mp3", "a.mp3", "a0.mp3", "ab.mp3", "a_b.mp3"},
    {"Zebra.mp3", "_intro.mp3"},
    // Latin-1 letters behind the ASCII ones, an umlaut with its upper case.
    {"Zebra.mp3", "Ärger.mp3", "ärmel.mp3", "Öl.mp3", "über.mp3", "ßenzeit.mp3"},
    // ß is neither SS nor S.
    {"Strasse.mp3", "Strauss.mp3", "straße.mp3"},
    // A name that is the start of another comes first.
    {"Buch", "Buch 1", "buch1", "Buch10"},
    {"ёж.mp3", "Ёлка.mp3", "я.mp3"},
    // Names that differ only in case: the exact units then, upper case first.
    {"A.mp3", "a.mp3"},
    {"ABC.mp3", "AbC.mp3", "abc.mp3"},
    {"Ärger.mp3", "ärger.mp3"},
    {"x.MP3", "x.Mp3", "x.mp3"},
    {"Ａ.mp3", "ａ.mp3"},
    // UTF-16 units, not code points: a character beyond the Basic
    // Multilingual Plane is a pair of surrogates, below U+E000.
    {"中.mp3", "\xF0\x9F\x98\x80.mp3", "\xFF.mp3", "Ａ.mp3", "ｂ.mp3"},
    {"\xC3.mp3", "\xFF.mp3"},
};

TEST(NameOrder, ComparesAsNtfsOrdersNames) {
  for (const TNames& names : kOrdered) {
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_FALSE(NameBefore(names[i], names[i])) << names[i];
      for (size_t j = i + 1; j < names.size(); ++j) {
        EXPECT_TRUE(NameBefore(names[i], names[j])) << names[i] << " before " << names[j];
        EXPECT_FALSE(NameBefore(names[j], names[i])) << names[i] << " before " << names[j];
      }
    }
  }
}

TEST(NameOrder, SortsInAnyStartingOrder) {
  struct TItem {
    std::string Name;
    int Number;
  };
  for (const TNames& names : kOrdered) {
    for (size_t start = 0; start < names.size(); ++start) {
      // Reversed and rotated, so that every name starts once at the front.
      std::vector<TItem> items;
      for (size_t k = 0; k < names.size(); ++k) {
        const size_t i = (names.size() - 1 - k + start) % names.size();
        items.push_back({names[i], static_cast<int>(i)});
      }
      SortByName(items, [](const TItem& e) -> const std::string& { return e.Name; });
      for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].Name, names[i]);
        EXPECT_EQ(items[i].Number, static_cast<int>(i));  // each item moved whole
      }
    }
  }
}

}  // namespace
}  // namespace platform

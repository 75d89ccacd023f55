/*
 * Checks the two parallel language lists and the lookup that joins them: a code's index in the
 * first list selects the name in the second. Codes that occur twice get tests of their own, since
 * the lookup reaches just the first of the two entries.
 */
#include "id3/id3_languages.h"

#include <gtest/gtest.h>

namespace rillwerk {
namespace {

TEST(ID3LanguagesTest, ListsAreParallelAndSortedByCode) {
  const TNameList& codes = ID3LanguageCodes();
  const TNameList& names = ID3LanguageNames();
  ASSERT_EQ(427u, codes.size());
  ASSERT_EQ(427u, names.size());
  EXPECT_EQ("aar", codes[0]);
  EXPECT_EQ("Afar", names[0]);
  EXPECT_EQ("zun", codes[426]);
  EXPECT_EQ("Zuni", names[426]);
  for (size_t i = 0; i < codes.size(); ++i) {
    EXPECT_EQ(3u, codes[i].size()) << i;
    EXPECT_FALSE(names[i].empty()) << codes[i];
    // Equal neighbours are allowed, because a code may occur twice; a strict comparison would fail
    // on those pairs.
    if (i > 0) {
      EXPECT_LE(codes[i - 1], codes[i]) << i;
    }
  }
}

TEST(ID3LanguagesTest, LookUpFindsTheFirstEntryOfACodeIgnoringCase) {
  struct Case {
    const char* code;
    const char* name;
  };
  // ine, mak and ssw are doubled codes and must give their first name. ger and deu are two codes
  // of one language. The two-letter en is not a code of this list and gives the empty text, as xyz
  // does.
  for (const Case& c :
       {Case{"ine", "Indo-European (Other)"}, Case{"mak", "Macedonian"}, Case{"ssw", "Siswant"},
        Case{"ger", "German"}, Case{"deu", "German"}, Case{"ENG", "English"},
        Case{"Mul", "Multiple Languages"}, Case{"und", "Undetermined"},
        Case{"iro", "Iroquoian uages"}, Case{"pra", "Prakrit uages"}, Case{"fre", "French"},
        Case{"xyz", ""}, Case{"en", ""}}) {
    EXPECT_EQ(c.name, ID3LanguageName(c.code)) << c.code;
  }
}

TEST(ID3LanguagesTest, DoubledCodesKeepTheirSecondNames) {
  const TNameList& codes = ID3LanguageCodes();
  const TNameList& names = ID3LanguageNames();
  struct Case {
    const char* code;
    const char* second;
  };
  for (const Case& c : {Case{"ine", "Interlingue"}, Case{"mak", "Makasar"}, Case{"ssw", "Swazi"}}) {
    const int first = codes.IndexOf(c.code);
    // Must stop the test on -1: cast to size_t and increased by one it would wrap to 0 and compare
    // the first entry instead.
    ASSERT_GE(first, 0) << c.code;
    // Sorting puts equal codes next to each other, so the second name stands right behind the
    // first.
    const size_t next = static_cast<size_t>(first) + 1;
    EXPECT_EQ(c.code, codes[next]);
    EXPECT_EQ(c.second, names[next]);
  }
}

}  // namespace
}  // namespace rillwerk

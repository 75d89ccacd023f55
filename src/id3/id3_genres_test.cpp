/*
 * Pins the genre list to its numbers and checks the lookup from name to number. Both directions
 * matter because a tag stores just the number, so a shifted or doubled entry would change the
 * meaning of stored tags.
 */
#include "id3/id3_genres.h"

#include <gtest/gtest.h>

namespace rillwerk {
namespace {

TEST(ID3GenresTest, HoldsTheNamesAtTheirNumbers) {
  const TGenreList& genres = ID3Genres();
  ASSERT_EQ(148u, genres.size());
  struct Case {
    size_t index;
    const char* name;
  };
  // 125 and 126 lie on either side of kLastID3v1Genre, and 147 is the last index. Spellings are
  // compared exactly.
  for (const Case& c :
       {Case{0, "Blues"}, Case{14, "R&B"}, Case{67, "Psychadelic"}, Case{92, "Progessive Rock"},
        Case{125, "Dance Hall"}, Case{126, "Goa"}, Case{133, "Negerunk"}, Case{147, "Synthpop"}}) {
    EXPECT_EQ(c.name, genres[c.index]) << c.index;
  }
}

TEST(ID3GenresTest, IndexOfIgnoresCaseAndNeedsTheWholeName) {
  const TGenreList& genres = ID3Genres();
  EXPECT_EQ(0, genres.IndexOf("blues"));
  EXPECT_EQ(127, genres.IndexOf("DRUM & BASS"));
  EXPECT_EQ(147, genres.IndexOf("synthPOP"));
  EXPECT_EQ(-1, genres.IndexOf("Blue"));
  EXPECT_EQ(-1, genres.IndexOf("Blues "));
  EXPECT_EQ(-1, genres.IndexOf(""));
}

// A name that occurred twice, even in different case, would give the lower index for the later
// entry and fail here.
TEST(ID3GenresTest, NamesAreDistinctSoEveryIndexIsItsOwnFirstMatch) {
  const TGenreList& genres = ID3Genres();
  for (size_t i = 0; i < genres.size(); ++i) {
    EXPECT_EQ(static_cast<int>(i), genres.IndexOf(genres[i])) << genres[i];
  }
}

}  // namespace
}  // namespace rillwerk

/*
 * Checks the chapter list in both directions. Good texts must give exactly the expected marks, bad
 * ones the number and reason of the first wrong line, and formatted marks must read back. Each
 * table case starts with its own marks and error, so none depends on the one before.
 */
#include "id3/chapter_list.h"

#include <gtest/gtest.h>

namespace rillwerk {
namespace {

TEST(ChapterList, ReadsStartTimesAndTitles) {
  const struct {
    const char* text;
    std::vector<TChapterMark> marks;
  } cases[] = {
      {"00:00:00.000 Introduction\n00:01:02.5 Kapitel 1\n",
       {{0, "Introduction"}, {62500, "Kapitel 1"}}},
      {"\xEF\xBB\xBF"
       "01:00:00 Grüße\r\n\r\n  \n10:59:59.999\tEnde  ",
       {{3600000, "Grüße"}, {39599999, "Ende"}}},
      {"123:00:00.05 Lang", {{442800050, "Lang"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<TChapterMark> marks;
    TChapterListError error;
    ASSERT_TRUE(ParseChapterList(c.text, marks, error)) << c.text << ": " << error.message;
    // Fatal, because the loop below indexes the expected marks up to this size.
    ASSERT_EQ(marks.size(), c.marks.size()) << c.text;
    for (size_t i = 0; i < marks.size(); ++i) {
      EXPECT_EQ(marks[i].start, c.marks[i].start) << c.text;
      EXPECT_EQ(marks[i].title, c.marks[i].title) << c.text;
    }
  }
}

TEST(ChapterList, NamesTheFirstLineThatIsNoChapter) {
  const struct {
    const char* text;
    size_t line;
    const char* message;
  } cases[] = {
      {"00:00:00 A\n0:60:00 B\n", 2, "not a start time"},
      {"00:00:60 A", 1, "not a start time"},
      {"00:00 A", 1, "not a start time"},
      {"00:00:00.1234 A", 1, "no blank"},
      {"00:00:00. A", 1, "not a start time"},
      {"00:00:00Title", 1, "no blank"},
      {"\n\n00:00:01   \n", 3, "no title"},
      {"Kapitel 1 00:00:00", 1, "not a start time"},
      {"99999:00:00 A", 1, "not a start time"},
  };
  for (const auto& c : cases) {
    // Starts with one mark, to show below that a failed read does not touch the caller's list.
    std::vector<TChapterMark> marks{{1, "old"}};
    TChapterListError error;
    EXPECT_FALSE(ParseChapterList(c.text, marks, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    // Only a part of the message is compared, so the wording around it may change.
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << ": " << error.message;
    EXPECT_EQ(marks.size(), 1u);
  }
}

TEST(ChapterList, WritesWhatItReads) {
  const std::vector<TChapterMark> marks{{0, "Anfang"}, {62500, "Zwei"}, {442800050, "Drei"}};
  const std::string text = FormatChapterList(marks);
  // 442800050 ms is 123 hours and 50 ms, so the hours take three digits and the fraction is padded
  // to .050.
  EXPECT_EQ(text, "00:00:00.000 Anfang\n00:01:02.500 Zwei\n123:00:00.050 Drei\n");
  std::vector<TChapterMark> read;
  TChapterListError error;
  ASSERT_TRUE(ParseChapterList(text, read, error));
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[2].start, 442800050u);
  // A title is one line.
  EXPECT_EQ(FormatChapterList({{0, "Zwei\nZeilen"}}), "00:00:00.000 Zwei Zeilen\n");
}

}  // namespace
}  // namespace rillwerk

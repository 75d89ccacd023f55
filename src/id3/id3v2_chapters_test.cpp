#include "id3/id3v2_chapters.h"

#include <gtest/gtest.h>

#include "id3/id3v2_frame_records.h"

namespace rillwerk {
namespace {

// A tag of `version` (2.3 unless asked) with a title frame.
void Prepare(TID3v2Tag& tag, uint8_t version) {
  tag.ReplaceFrames({version, 0}, {});
  tag.SetTitle("Buch");
}

TEST(Chapters, EachMarkBecomesAChapterUpToTheNextAndATableListsThem) {
  for (const uint8_t version : {3, 4}) {
    TID3v2Tag tag;
    Prepare(tag, version);
    std::string why;
    ASSERT_TRUE(SetChapters(tag, {{0, "Eins"}, {61500, "Zwei"}, {3600000, "Drei"}}, 4000123, why));
    ASSERT_EQ(tag.Frames.size(), 5u);
    EXPECT_EQ(tag.Frames[0]->FrameIDString(), "TIT2");  // the other frames stay
    TTableOfContentsContent toc;
    ASSERT_TRUE(tag.Frames[1]->GetTableOfContents(toc));
    EXPECT_EQ(toc.elementID, "toc");
    EXPECT_TRUE(toc.topLevel);
    EXPECT_TRUE(toc.ordered);
    EXPECT_EQ(toc.children, (std::vector<std::string>{"chp0", "chp1", "chp2"}));
    const struct {
      const char* id;
      uint32_t start, end;
      const char* title;
    } expected[] = {{"chp0", 0, 61500, "Eins"},
                    {"chp1", 61500, 3600000, "Zwei"},
                    {"chp2", 3600000, 4000123, "Drei"}};
    for (size_t i = 0; i < 3; ++i) {
      TChapterContent chapter;
      ASSERT_TRUE(tag.Frames[2 + i]->GetChapter(chapter));
      EXPECT_EQ(chapter.elementID, expected[i].id);
      EXPECT_EQ(chapter.startTime, expected[i].start);
      EXPECT_EQ(chapter.endTime, expected[i].end);
      EXPECT_EQ(chapter.startOffset, kNoByteOffset);
      EXPECT_EQ(chapter.endOffset, kNoByteOffset);
      ASSERT_EQ(chapter.subFrames.size(), 1u);
      EXPECT_EQ(chapter.subFrames[0]->Version(), version);
      EXPECT_EQ(chapter.subFrames[0]->GetText(), expected[i].title);
    }
    // Set again, the old chapters go; no marks remove them all.
    ASSERT_TRUE(SetChapters(tag, {{5, "Nur"}}, 10, why));
    EXPECT_EQ(ChapterMarks(tag).size(), 1u);
    EXPECT_EQ(tag.Frames.size(), 3u);
    ASSERT_TRUE(SetChapters(tag, {}, 10, why));
    EXPECT_EQ(tag.Frames.size(), 1u);
  }
}

TEST(Chapters, MarksThatCannotBeChaptersChangeNothing) {
  const struct {
    uint8_t version;
    std::vector<TChapterMark> marks;
    const char* why;
  } cases[] = {
      {2, {{0, "A"}}, "ID3v2.2"},
      {3, {{0, "A"}, {0, "B"}}, "chapter 2 does not start after"},
      {3, {{5, "A"}, {4, "B"}}, "chapter 2 does not start after"},
      {3, {{0, "A"}, {10, "B"}}, "at or after the end"},
      {4, std::vector<TChapterMark>(256, {0, "A"}), "at most 255"},
  };
  for (const auto& c : cases) {
    TID3v2Tag tag;
    Prepare(tag, c.version);
    std::string why;
    EXPECT_FALSE(SetChapters(tag, c.marks, 10, why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_EQ(tag.Frames.size(), 1u);
  }
}

TEST(Chapters, MarksFollowTheTableOfContentsElseTheStartTimes) {
  TID3v2Tag tag;
  Prepare(tag, 4);
  std::string why;
  ASSERT_TRUE(SetChapters(tag, {{0, "A"}, {10, "B"}, {20, "C"}}, 30, why));
  // A table listing them backwards decides the order.
  TTableOfContentsContent toc;
  ASSERT_TRUE(tag.Frames[1]->GetTableOfContents(toc));
  toc.children = {"chp2", "chp1", "chp0"};
  tag.Frames[1]->SetTableOfContents(toc);
  std::vector<std::string> titles;
  for (const auto& mark : ChapterMarks(tag)) titles.push_back(mark.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"C", "B", "A"}));
  // One that misses a chapter does not: the start times do.
  toc.children = {"chp2", "chp1"};
  tag.Frames[1]->SetTableOfContents(toc);
  titles.clear();
  for (const auto& mark : ChapterMarks(tag)) titles.push_back(mark.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"A", "B", "C"}));
}

}  // namespace
}  // namespace rillwerk

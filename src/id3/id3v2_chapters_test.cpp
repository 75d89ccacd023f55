/*
 * Tests the chapters by writing marks into a tag in memory and decoding the resulting frames, and
 * by reading frames put together by hand. The tests share a tag prepared with a single title
 * frame, so the frame counts and indexes they expect start from that one. Positions matter: after
 * a successful write with marks the title is at index 0, the table at 1 and the chapters from 2
 * on. Refused marks, the order of reading and the lookup of inner frames each have a test of their
 * own.
 */
#include "id3/id3v2_chapters.h"

#include <gtest/gtest.h>

#include "id3/id3v2_frame_records.h"

namespace rillwerk {
namespace {

// A tag of `version` (2.3 unless asked) with a title frame.
void Prepare(TID3v2Tag& tag, uint8_t version) {
  // Sets the version with an empty frame list before the title is added, so that the tag ends up
  // with exactly one frame. The counts in the tests below rest on that.
  tag.ReplaceFrames({version, 0}, {});
  tag.SetTitle("Buch");
}

TEST(Chapters, EachMarkBecomesAChapterUpToTheNextAndATableListsThem) {
  for (const uint8_t version : {3, 4}) {
    TID3v2Tag tag;
    Prepare(tag, version);
    std::string why;
    ASSERT_TRUE(SetChapters(tag, {{0, "Eins"}, {61500, "Zwei"}, {3600000, "Drei"}}, 4000123, why));
    // One title, one table and three chapters.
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
    // The chapters follow the title and the table, hence the offset of 2. Each end equals the next
    // start, and the last one is the playing time.
    for (size_t i = 0; i < 3; ++i) {
      TChapterContent chapter;
      ASSERT_TRUE(tag.Frames[2 + i]->GetChapter(chapter));
      EXPECT_EQ(chapter.elementID, expected[i].id);
      EXPECT_EQ(chapter.startTime, expected[i].start);
      EXPECT_EQ(chapter.endTime, expected[i].end);
      // The marks carry no byte positions, so both offsets have to come back as not given.
      EXPECT_EQ(chapter.startOffset, kNoByteOffset);
      EXPECT_EQ(chapter.endOffset, kNoByteOffset);
      ASSERT_EQ(chapter.subFrames.size(), 1u);
      EXPECT_EQ(chapter.subFrames[0]->Version(), version);
      EXPECT_EQ(chapter.subFrames[0]->GetText(), expected[i].title);
    }
    // Set again, the old chapters go; no marks remove them all.
    ASSERT_TRUE(SetChapters(tag, {{5, "Nur"}}, 10, why));
    // Three chapters have become one, which shows that the second call replaces and does not
    // append. The three frames left are the title, the new table and the new chapter.
    EXPECT_EQ(ChapterMarks(tag).size(), 1u);
    EXPECT_EQ(tag.Frames.size(), 3u);
    ASSERT_TRUE(SetChapters(tag, {}, 10, why));
    // Only the title is left: the table goes as well, not just the chapter.
    EXPECT_EQ(tag.Frames.size(), 1u);
  }
}

TEST(Chapters, MarksThatCannotBeChaptersChangeNothing) {
  // Each case is run with a playing time of 10, which is why a second mark at 10 is already too
  // late. The 256 marks all start at 0 and would break the rule on starts as well; the expected
  // message shows that the number is checked first.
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
    // Only a part of the message is compared, enough to tell which of the checks refused the
    // marks.
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    // The title alone is still there, so nothing was added before the refusal.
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
  // Index 1 is the table, right after the title. It is decoded, changed and stored again, so its
  // element ID and flags stay as they were written.
  ASSERT_TRUE(tag.Frames[1]->GetTableOfContents(toc));
  toc.children = {"chp2", "chp1", "chp0"};
  tag.Frames[1]->SetTableOfContents(toc);
  std::vector<std::string> titles;
  for (const auto& mark : ChapterMarks(tag)) titles.push_back(mark.title);
  // The starts are still 0, 10 and 20, so this order can come only from the table.
  EXPECT_EQ(titles, (std::vector<std::string>{"C", "B", "A"}));
  // One that misses a chapter does not: the start times do.
  toc.children = {"chp2", "chp1"};
  // Two IDs against three chapters: the table is passed over as a whole, and chapter A is not lost
  // or put at the end.
  tag.Frames[1]->SetTableOfContents(toc);
  titles.clear();
  for (const auto& mark : ChapterMarks(tag)) titles.push_back(mark.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"A", "B", "C"}));
}

// A chapter as an audio book tool writes it: title and subtitle inside,
// byte offsets given or not.
std::unique_ptr<TID3v2Frame> ChapterFrame(const char* id, uint32_t start, uint32_t end,
                                          uint32_t startOffset, const char* title,
                                          const char* subtitle) {
  // The end offset is not set here, and the test below expects it to read back as not given.
  TChapterContent chapter;
  chapter.elementID = id;
  chapter.startTime = start;
  chapter.endTime = end;
  chapter.startOffset = startOffset;
  for (const auto& [frameID, text] : {std::pair{"TIT2", title}, std::pair{"TIT3", subtitle}}) {
    // An empty text adds no frame at all, so a chapter without a subtitle holds one inner frame
    // and not two.
    if (!*text) continue;
    chapter.subFrames.push_back(std::make_unique<TID3v2Frame>(frameID, 4));
    chapter.subFrames.back()->SetText(text);
  }
  auto frame = std::make_unique<TID3v2Frame>(kChapterFrameID, 4);
  frame->SetChapter(chapter);
  return frame;
}

TEST(Chapters, DecodedWholeWithTimesOffsetsAndTheirFrames) {
  TID3v2Tag tag;
  Prepare(tag, 4);
  // The later chapter is put in first, so the expected order differs from the order of the frames
  // in the tag.
  tag.Frames.push_back(ChapterFrame("zwei", 90000, 180000, 1234567, "Zweites", "Teil B"));
  tag.Frames.push_back(ChapterFrame("eins", 0, 90000, kNoByteOffset, "Erstes", ""));
  // A chapter frame cut short is no chapter.
  tag.Frames.push_back(std::make_unique<TID3v2Frame>(kChapterFrameID, 4));
  // The table names the two readable chapters only. The empty chapter frame is left out before the
  // numbers are compared, so 2 matches 2 and the table counts.
  TTableOfContentsContent toc;
  toc.elementID = "inhalt";
  toc.topLevel = toc.ordered = true;
  toc.children = {"eins", "zwei"};
  auto tocFrame = std::make_unique<TID3v2Frame>(kTableOfContentsFrameID, 4);
  tocFrame->SetTableOfContents(toc);
  // The table goes in last, which lets the end of this test drop it with a single pop_back.
  tag.Frames.push_back(std::move(tocFrame));

  const std::vector<TChapterContent> chapters = Chapters(tag);
  ASSERT_EQ(chapters.size(), 2u);
  const struct {
    const char* id;
    uint32_t start, end, startOffset;
    const char* title;
    const char* subtitle;
    size_t frames;
  } expected[] = {{"eins", 0, 90000, kNoByteOffset, "Erstes", "", 1},
                  {"zwei", 90000, 180000, 1234567, "Zweites", "Teil B", 2}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(chapters[i].elementID, expected[i].id);
    EXPECT_EQ(chapters[i].startTime, expected[i].start);
    EXPECT_EQ(chapters[i].endTime, expected[i].end);
    EXPECT_EQ(chapters[i].startOffset, expected[i].startOffset);
    EXPECT_EQ(chapters[i].endOffset, kNoByteOffset);
    EXPECT_EQ(chapters[i].subFrames.size(), expected[i].frames);
    EXPECT_EQ(SubFrameText(chapters[i].subFrames, IDv2_TITEL), expected[i].title);
    // The first chapter has no subtitle frame, and the lookup answers with an empty text.
    EXPECT_EQ(SubFrameText(chapters[i].subFrames, IDv2_SUBTITLEREFINEMENT), expected[i].subtitle);
  }
  const std::vector<TTableOfContentsContent> tables = TablesOfContents(tag);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].elementID, "inhalt");
  EXPECT_TRUE(tables[0].topLevel);
  EXPECT_EQ(tables[0].children, toc.children);

  // Without a table the start times give the order; the marks agree.
  tag.Frames.pop_back();
  // With the table gone the chapters are sorted by start, so the one at 0 comes before the one at
  // 90000 although it stands behind it in the tag.
  EXPECT_EQ(Chapters(tag).front().elementID, "eins");
  EXPECT_TRUE(TablesOfContents(tag).empty());
  const std::vector<TChapterMark> marks = ChapterMarks(tag);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[1].start, 90000u);
  EXPECT_EQ(marks[1].title, "Zweites");
}

TEST(Chapters, SubFrameTextFindsTheFrameOfTheirVersion) {
  // The inner title is written and looked up in both versions, since its frame ID is derived from
  // the version each time.
  for (const uint8_t version : {3, 4}) {
    TID3v2Tag tag;
    Prepare(tag, version);
    std::string why;
    ASSERT_TRUE(SetChapters(tag, {{0, "Vorwort"}}, 1000, why));
    const std::vector<TChapterContent> chapters = Chapters(tag);
    ASSERT_EQ(chapters.size(), 1u);
    EXPECT_EQ(SubFrameText(chapters[0].subFrames, IDv2_TITEL), "Vorwort");
    // The chapter holds a title frame only, so asking for another kind gives an empty text and not
    // the title.
    EXPECT_EQ(SubFrameText(chapters[0].subFrames, IDv2_ARTIST), "");
  }
  // A tag that was never prepared has no chapter frames, and reading it gives an empty list.
  TID3v2Tag none;
  EXPECT_TRUE(Chapters(none).empty());
}

}  // namespace
}  // namespace rillwerk

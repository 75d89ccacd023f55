/*
 * Turns a list of marks into CHAP and CTOC frames of a tag and reads them back. Writing checks the
 * version and the marks first, builds the new chapters outside the tag, and only then swaps them
 * for the old ones. Reading decodes the chapter frames and picks an order, from the top-level
 * table or from the start times; the marks are drawn from that decoded list, so both views agree.
 * The element ID ties a table entry to its chapter.
 */
#include "id3/id3v2_chapters.h"

#include <algorithm>
#include <map>

#include "id3/id3v2_frame_records.h"

namespace rillwerk {
namespace {

constexpr char kChapterIDPrefix[] = "chp";
constexpr char kTableOfContentsID[] = "toc";
constexpr uint8_t kFirstVersionWithChapters = 3;
// The CTOC frame stores its number of entries in one byte, so one table can list no more than
// this.
constexpr size_t kMostChapters = 255;

bool IsChapterFrame(const TID3v2Frame& frame) {
  return frame.FrameIDString() == kChapterFrameID ||
         frame.FrameIDString() == kTableOfContentsFrameID;
}

bool MarksFit(const std::vector<TChapterMark>& marks, uint32_t playingTime, std::string& why) {
  if (marks.size() > kMostChapters) {
    why = "a tag holds at most 255 chapters";
    return false;
  }
  // Equal starts are refused too, since a chapter ends where the next one starts and would have no
  // length. The message counts from one: i = 1 names chapter 2.
  for (size_t i = 1; i < marks.size(); ++i) {
    if (marks[i].start <= marks[i - 1].start) {
      why = "chapter " + std::to_string(i + 1) + " does not start after the one before it";
      return false;
    }
  }
  // The starts are known to increase here, so the last one speaks for all of them. A start of 10
  // with a playing time of 10 is refused.
  if (!marks.empty() && marks.back().start >= playingTime) {
    why = "the last chapter starts at or after the end of the audio";
    return false;
  }
  return true;
}

}  // namespace

bool SetChapters(TID3v2Tag& tag, const std::vector<TChapterMark>& marks, uint32_t playingTime,
                 std::string& why) {
  const uint8_t version = tag.Version().Major;
  if (version < kFirstVersionWithChapters) {
    why = "an ID3v2.2 tag has no chapters";
    return false;
  }
  // Every check that can refuse the marks comes before the first change to the tag, which is what
  // leaves it untouched on false.
  if (!MarksFit(marks, playingTime, why)) return false;

  // The new frames wait here because the table goes in ahead of them, yet its list of children is
  // complete only after the loop.
  std::vector<std::unique_ptr<TID3v2Frame>> made;
  TTableOfContentsContent toc;
  toc.elementID = kTableOfContentsID;
  toc.topLevel = toc.ordered = true;
  for (size_t i = 0; i < marks.size(); ++i) {
    TChapterContent chapter;
    chapter.elementID = kChapterIDPrefix + std::to_string(i);
    chapter.startTime = marks[i].start;
    // Starts 0, 61500 and 3600000 with a playing time of 4000123 give the ends 61500, 3600000 and
    // 4000123.
    chapter.endTime = i + 1 < marks.size() ? marks[i + 1].start : playingTime;
    auto title = std::make_unique<TID3v2Frame>(FrameIDString(IDv2_TITEL, version), version);
    title->SetText(marks[i].title);
    chapter.subFrames.push_back(std::move(title));
    auto frame = std::make_unique<TID3v2Frame>(kChapterFrameID, version);
    frame->SetChapter(chapter);
    made.push_back(std::move(frame));
    toc.children.push_back(chapter.elementID);
  }
  auto& frames = tag.Frames;
  // Tables go along with the chapters, or an old one would go on naming element IDs that are
  // replaced. The new frames are not in the tag yet, so they are not caught by this.
  frames.erase(std::remove_if(frames.begin(), frames.end(),
                              [](const auto& frame) { return IsChapterFrame(*frame); }),
               frames.end());
  // An empty list passes the checks whatever the playing time, and leaves here with the old frames
  // gone and no empty table written.
  if (marks.empty()) return true;
  auto tocFrame = std::make_unique<TID3v2Frame>(kTableOfContentsFrameID, version);
  tocFrame->SetTableOfContents(toc);
  frames.push_back(std::move(tocFrame));
  for (auto& frame : made) frames.push_back(std::move(frame));
  return true;
}

std::vector<TChapterContent> Chapters(const TID3v2Tag& tag) {
  std::vector<TChapterContent> byStart;
  std::map<std::string, size_t> indexOf;
  std::vector<std::string> order;
  for (const auto& frame : tag.Frames) {
    if (frame->FrameIDString() == kChapterFrameID) {
      TChapterContent chapter;
      if (!frame->GetChapter(chapter)) continue;
      // The size before the push is the index this chapter will get, and the ID has to be read
      // before the chapter is moved from on the next line.
      indexOf.emplace(chapter.elementID, byStart.size());
      byStart.push_back(std::move(chapter));
    } else if (frame->FrameIDString() == kTableOfContentsFrameID && order.empty()) {
      TTableOfContentsContent toc;
      // The first top-level table that has children decides. One without children leaves the order
      // empty, so a later table can still supply it.
      if (frame->GetTableOfContents(toc) && toc.topLevel) order = toc.children;
    }
  }
  // A table of two IDs against three chapters fails the size test, and an ID without a chapter
  // fails the lookup; either way the start times decide.
  const bool tocListsAll = !order.empty() && order.size() == byStart.size() &&
                           std::all_of(order.begin(), order.end(),
                                       [&](const std::string& id) { return indexOf.count(id); });
  if (tocListsAll) {
    std::vector<TChapterContent> inOrder;
    for (const std::string& id : order) inOrder.push_back(std::move(byStart[indexOf[id]]));
    return inOrder;
  }
  // Stable, so chapters with the same start time stay in the order the tag has them.
  std::stable_sort(
      byStart.begin(), byStart.end(),
      [](const TChapterContent& a, const TChapterContent& b) { return a.startTime < b.startTime; });
  return byStart;
}

std::vector<TChapterMark> ChapterMarks(const TID3v2Tag& tag) {
  std::vector<TChapterMark> marks;
  for (const TChapterContent& chapter : Chapters(tag))
    marks.push_back({chapter.startTime, SubFrameText(chapter.subFrames, IDv2_TITEL)});
  return marks;
}

std::vector<TTableOfContentsContent> TablesOfContents(const TID3v2Tag& tag) {
  std::vector<TTableOfContentsContent> tables;
  for (const auto& frame : tag.Frames) {
    TTableOfContentsContent toc;
    if (frame->FrameIDString() == kTableOfContentsFrameID && frame->GetTableOfContents(toc))
      tables.push_back(std::move(toc));
  }
  return tables;
}

std::string SubFrameText(const std::vector<std::unique_ptr<TID3v2Frame>>& subFrames,
                         TFrameIDs frameID) {
  for (const auto& frame : subFrames)
    if (frame->FrameIDString() == FrameIDString(frameID, frame->Version())) return frame->GetText();
  return "";
}

}  // namespace rillwerk

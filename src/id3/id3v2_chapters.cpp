#include "id3/id3v2_chapters.h"

#include <algorithm>
#include <map>

#include "id3/id3v2_frame_records.h"

namespace rillwerk {
namespace {

constexpr char kChapterIDPrefix[] = "chp";
constexpr char kTableOfContentsID[] = "toc";
constexpr uint8_t kFirstVersionWithChapters = 3;
constexpr size_t kMostChapters = 255;

bool IsChapterFrame(const TID3v2Frame& frame) {
  return frame.FrameIDString() == kChapterFrameID ||
         frame.FrameIDString() == kTableOfContentsFrameID;
}

std::string TitleOf(const std::vector<std::unique_ptr<TID3v2Frame>>& frames, uint8_t version) {
  const std::string titleID = FrameIDString(IDv2_TITEL, version);
  for (const auto& frame : frames)
    if (frame->FrameIDString() == titleID) return frame->GetText();
  return "";
}

bool MarksFit(const std::vector<TChapterMark>& marks, uint32_t playingTime, std::string& why) {
  if (marks.size() > kMostChapters) {
    why = "a tag holds at most 255 chapters";
    return false;
  }
  for (size_t i = 1; i < marks.size(); ++i) {
    if (marks[i].start <= marks[i - 1].start) {
      why = "chapter " + std::to_string(i + 1) + " does not start after the one before it";
      return false;
    }
  }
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
  if (!MarksFit(marks, playingTime, why)) return false;

  std::vector<std::unique_ptr<TID3v2Frame>> made;
  TTableOfContentsContent toc;
  toc.elementID = kTableOfContentsID;
  toc.topLevel = toc.ordered = true;
  for (size_t i = 0; i < marks.size(); ++i) {
    TChapterContent chapter;
    chapter.elementID = kChapterIDPrefix + std::to_string(i);
    chapter.startTime = marks[i].start;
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
  frames.erase(std::remove_if(frames.begin(), frames.end(),
                              [](const auto& frame) { return IsChapterFrame(*frame); }),
               frames.end());
  if (marks.empty()) return true;
  auto tocFrame = std::make_unique<TID3v2Frame>(kTableOfContentsFrameID, version);
  tocFrame->SetTableOfContents(toc);
  frames.push_back(std::move(tocFrame));
  for (auto& frame : made) frames.push_back(std::move(frame));
  return true;
}

std::vector<TChapterMark> ChapterMarks(const TID3v2Tag& tag) {
  const uint8_t version = tag.Version().Major;
  std::map<std::string, TChapterMark> byID;
  std::vector<TChapterMark> byStart;
  std::vector<std::string> order;
  for (const auto& frame : tag.Frames) {
    if (frame->FrameIDString() == kChapterFrameID) {
      TChapterContent chapter;
      if (!frame->GetChapter(chapter)) continue;
      const TChapterMark mark{chapter.startTime, TitleOf(chapter.subFrames, version)};
      byID.emplace(chapter.elementID, mark);
      byStart.push_back(mark);
    } else if (frame->FrameIDString() == kTableOfContentsFrameID && order.empty()) {
      TTableOfContentsContent toc;
      if (frame->GetTableOfContents(toc) && toc.topLevel) order = toc.children;
    }
  }
  const bool tocListsAll = !order.empty() && order.size() == byStart.size() &&
                           std::all_of(order.begin(), order.end(),
                                       [&](const std::string& id) { return byID.count(id); });
  if (tocListsAll) {
    std::vector<TChapterMark> marks;
    for (const std::string& id : order) marks.push_back(byID[id]);
    return marks;
  }
  std::stable_sort(byStart.begin(), byStart.end(),
                   [](const TChapterMark& a, const TChapterMark& b) { return a.start < b.start; });
  return byStart;
}

}  // namespace rillwerk

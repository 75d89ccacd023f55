/// @file
/// The chapters of an ID3v2 tag as an audio book's list of marks: each
/// chapter a CHAP frame with its title, all of them listed by one top-level
/// CTOC frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "id3/id3v2_frame_records.h"
#include "id3/id3v2_tag.h"

namespace rillwerk {

/// A chapter as an audio book's list of marks has it: where it starts and
/// its title.
struct TChapterMark {
  uint32_t start = 0;  ///< milliseconds from the start of the audio
  std::string title;   ///< UTF-8
};

/// Replaces every CHAP and CTOC frame of the tag by one chapter per mark
/// (element IDs chp0, chp1, ..., a title frame holding the title, no byte
/// offsets), each ending where the next one starts and the last one at
/// `playingTime` (milliseconds), and a top-level, ordered table of contents
/// "toc" listing them. No marks: the chapters are removed. False, with the
/// tag unchanged and `why` told, in a version 2.2 tag (which has no
/// chapters), when the starts do not increase, when the last one is not
/// before `playingTime`, or for more than 255 marks.
bool SetChapters(TID3v2Tag& tag, const std::vector<TChapterMark>& marks, uint32_t playingTime,
                 std::string& why);

/// The tag's chapters as marks: in the order of its top-level table of
/// contents where that lists them all, else by start time. The title is the
/// text of the chapter's title frame.
std::vector<TChapterMark> ChapterMarks(const TID3v2Tag& tag);

/// The tag's chapter frames decoded whole, in the order of ChapterMarks:
/// element ID, start and end time, byte offsets (kNoByteOffset when not
/// given) and the frames inside (title, subtitle, link, picture...). A CHAP
/// frame whose body cannot be read is left out; a tag without chapters
/// gives none.
std::vector<TChapterContent> Chapters(const TID3v2Tag& tag);

/// The tables of contents (CTOC frames) decoded, in file order; the
/// top-level one has topLevel set.
std::vector<TTableOfContentsContent> TablesOfContents(const TID3v2Tag& tag);

/// The text of the first frame of `frameID` (IDv2_TITEL: the chapter's
/// title; IDv2_SUBTITLEREFINEMENT its subtitle) among a chapter's or a table's frames, in the
/// version of those frames; "" when there is none.
std::string SubFrameText(const std::vector<std::unique_ptr<TID3v2Frame>>& subFrames,
                         TFrameIDs frameID);

}  // namespace rillwerk

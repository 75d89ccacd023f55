/// @file
/// The plain-text chapter list audio-book tools read and write: one chapter
/// a line, "HH:MM:SS[.mmm] Title", the start of the chapter and its title.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "id3/id3v2_chapters.h"

namespace rillwerk {

/// Where and why a chapter list could not be read.
struct TChapterListError {
  size_t line = 0;      ///< counted from 1
  std::string message;  ///< what is wrong with the line, in words
};

/// Reads the lines of `text`: hours of one or more digits, minutes and
/// seconds of two, a fraction of one to three digits (".5" is 500 ms), then
/// blanks and the title. Blank lines, a byte order mark and CR before LF do
/// not count. False, with the first line that is none of these, otherwise.
bool ParseChapterList(std::string_view text, std::vector<TChapterMark>& marks,
                      TChapterListError& error);

/// One line per mark, "HH:MM:SS.mmm Title", each ending in LF.
std::string FormatChapterList(const std::vector<TChapterMark>& marks);

/// HH:MM:SS.mmm of a time in milliseconds (more hours when there are).
std::string FormatChapterTime(uint32_t milliseconds);

}  // namespace rillwerk

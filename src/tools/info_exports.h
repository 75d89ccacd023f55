// What sondrel-info writes out of a file's tag: its pictures (one file
// each) and its chapter list.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "mpeg/mp3_file.h"

namespace sondrel {

// Writes each picture of the ID3v2 tag into `folder` (made when missing) as
// "<type name>[ <description>].<extension>", made safe as a file name; a
// name taken before in this run (`used`) gets " (2)", " (3)", ... Names
// the files written in `written`. False, with `why`, when one cannot be.
bool ExportPictures(const rillwerk::TMP3File& file, const std::string& folder,
                    std::set<std::string>& used, std::vector<std::string>& written,
                    std::string& why);

// Writes the chapters as lines "HH:MM:SS.mmm Title" to `path`.
bool ExportChapters(const rillwerk::TMP3File& file, const std::string& path, std::string& why);

// `text` as a part of a file name: no path delimiters, no characters that
// Windows refuses in names, no control characters, no dots or blanks at
// its ends, at most 100 bytes.
std::string SafeFileNamePart(const std::string& text);

}  // namespace sondrel

// What the edits of sondrel-info take from other files (pictures, a chapter
// list, the tag of --copy-from) and the file list of --files-from, read
// once before any MP3 file is touched.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "id3/id3v2_chapters.h"
#include "id3/id3v2_tag.h"
#include "tools/info_options.h"

namespace sondrel {

struct TPictureInput {
  std::string file;
  std::string mime;
  uint8_t type = 0;
  std::string description;
  std::vector<uint8_t> bytes;
};

struct TEditInputs {
  std::vector<TPictureInput> pictures;
  std::optional<std::vector<rillwerk::TChapterMark>> chapters;
  std::unique_ptr<rillwerk::TID3v2Tag> copied;  // the frames of --copy-from
};

// Reads what the options name; false, with `why` ("--picture x.jpg: ..."),
// when something cannot be read or is not what it has to be.
bool ReadEditInputs(const TInfoOptions& options, TEditInputs& inputs, std::string& why);

// The names of --files-from: one a line (a CR before the LF does not
// count), or each ending in NUL with -0; empty names are skipped.
bool ReadFileList(const TInfoOptions& options, std::vector<std::string>& paths, std::string& why);

// FILE[:TYPE[:DESCRIPTION]]: the longest start that names an existing file
// is the file when the rest is empty or begins with a picture type, so a
// file name may hold colons (a drive letter).
bool SplitPictureArgument(const std::string& argument, TPictureInput& picture, std::string& why);

}  // namespace sondrel

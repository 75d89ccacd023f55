// The edits of sondrel-info that change the ID3v2 tag frame by frame:
// --copy-from, --id3v2-version, --set and --delete, the pictures and the
// chapters, made on the tag in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mpeg/mp3_file.h"
#include "tools/info_inputs.h"
#include "tools/info_options.h"

namespace sondrel {

// Makes the edits in that order (--delete and --set in the order given,
// --delete-pictures before --picture); the notices of a version change
// are added to `notices`. False, with `why`, when an edit cannot be made;
// the file is then not to be written.
bool ApplyID3v2Edits(const TInfoOptions& options, const TEditInputs& inputs,
                     rillwerk::TMP3File& file, const std::string& path,
                     std::vector<std::string>& notices, std::string& why);

// The playing time in milliseconds of the audio of `file`, read from `path`:
// its frames as a walk counts them where it finds every one whole, else as
// the search counted them.
uint32_t PlayingTimeMs(const rillwerk::TMP3File& file, const std::string& path);

}  // namespace sondrel

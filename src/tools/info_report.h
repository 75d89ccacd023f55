// What sondrel-info shows about one file, as one JSON value, and its
// rendering for people.
#pragma once

#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

#include "mpeg/mp3_file.h"

namespace sondrel {

// Everything known about a file that was read: path, size, stream
// information ("mpeg", null without audio) and both tags (null when absent).
// Here and in DescribeProblem a path that is not UTF-8 also has its bytes in
// "path_base64".
nlohmann::ordered_json DescribeFile(const std::string& path, const rillwerk::TMP3File& file);

// The version of the JSON lines' layout, in "schema" of every line.
constexpr int kJsonSchema = 1;

// The tags alone: {"id3v1", "id3v2"}, each null when absent. `asWritten`:
// a tag about to be written, shown whether the file has it yet or not; the
// size and padding of its ID3v2 tag are not known before the write (null).
nlohmann::ordered_json DescribeTags(const rillwerk::TMP3File& file);
nlohmann::ordered_json DescribeID3v1Tag(const rillwerk::TID3v1Tag& tag, bool asWritten = false);
nlohmann::ordered_json DescribeID3v2Tag(const rillwerk::TID3v2Tag& tag, bool asWritten = false);

// A path that could not be read (or changed): {"path", "error": {"code",
// "message"}}; `code` is the name of the error code, null when there is none.
nlohmann::ordered_json DescribeProblem(const std::string& path, const std::string& code,
                                       const std::string& message);

// One line of JSON; text that is not valid UTF-8 is replaced, never fatal.
void WriteJsonLine(const nlohmann::ordered_json& report, std::ostream& out);
// The indented form for people, followed by a blank line.
void WriteHuman(const nlohmann::ordered_json& report, std::ostream& out);

// Playing time as h:mm:ss.
std::string FormatDuration(int64_t seconds);

}  // namespace sondrel

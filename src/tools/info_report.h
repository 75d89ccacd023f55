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

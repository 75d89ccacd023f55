// What an edit changes in a file's tags, found by comparing what
// sondrel-info shows of them before and after (for --dry-run).
#pragma once

#include <iosfwd>

#include <nlohmann/json.hpp>

namespace sondrel {

// `before` and `after`: {"id3v1", "id3v2"} as DescribeTags gives them. One
// entry per change: {"tag": "id3v1" or "id3v2", "change": "tag added",
// "tag removed", "version", "field" (ID3v1: "field", "before", "after"),
// "added", "removed" or "changed" (ID3v2 frames: "id", "before", "after",
// each a frame or null)}. Frames are paired by ID and what tells frames of
// one ID apart (description, language, picture type, element ID, owner,
// e-mail), in order.
nlohmann::ordered_json DescribeChanges(const nlohmann::ordered_json& before,
                                       const nlohmann::ordered_json& after);

// For people, one line each, under "Would change (nothing written):".
void WriteChanges(const nlohmann::ordered_json& changes, std::ostream& out);

}  // namespace sondrel

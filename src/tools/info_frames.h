// The decoded content of one ID3v2 frame, as sondrel-info shows it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "id3/id3v2_frame.h"

namespace sondrel {

// {"id", "description", "kind", ...content fields of that kind}.
nlohmann::ordered_json DescribeFrame(const rillwerk::TID3v2Frame& frame);

// One line of text for people: the content fields of DescribeFrame.
std::string FrameContentText(const nlohmann::ordered_json& frame);

}  // namespace sondrel

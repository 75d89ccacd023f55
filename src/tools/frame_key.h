// The frame keys of --set and --delete: a frame ID, and for the frames that
// have them a description and a language ("TXXX:Stimmung",
// "COMM:Notiz:deu", "WXXX:Shop").
#pragma once

#include <optional>
#include <string>

namespace sondrel {

struct TFrameKey {
  std::string id;
  std::optional<std::string> description;  // given after the first ":"
  std::optional<std::string> language;     // COMM and USLT: after the second ":"
};

// False, with `why`, for a text that is no frame key: an ID that is not four
// capital letters or digits, a description on a frame that has none, a
// language that is not three letters.
bool ParseFrameKey(const std::string& text, TFrameKey& key, std::string& why);

// Whether --set can give the frame a value: text frames (T...), URL frames
// (W...), comments and lyrics; `why` tells what to use instead otherwise.
bool SettableFrame(const std::string& id, std::string& why);

}  // namespace sondrel

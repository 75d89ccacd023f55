/*
 * Splits the frame key of an option into ID, description and language, and tells whether a frame
 * takes a value from --set. ParseFrameKey checks the form alone, so a well-formed key may still
 * name a frame that SettableFrame refuses. Both leave `why` untouched when they return true.
 */
#include "tools/frame_key.h"

#include "id3/id3v2_frame_ids.h"

namespace sondrel {
namespace {

constexpr uint8_t kFourLetterVersion = 3;
constexpr size_t kLanguageLength = 3;

bool HasDescription(const std::string& id) {
  return id == "TXXX" || id == "WXXX" || id == "COMM" || id == "USLT";
}

bool HasLanguage(const std::string& id) { return id == "COMM" || id == "USLT"; }

struct TOtherWay {
  const char* id;
  const char* use;
};

// Frames --set cannot give a value, and what gives them one.
constexpr TOtherWay kOtherWays[] = {
    {"APIC", "--picture"},
    {"CHAP", "--chapters"},
    {"CTOC", "--chapters"},
};

}  // namespace

bool ParseFrameKey(const std::string& text, TFrameKey& key, std::string& why) {
  const size_t colon = text.find(':');
  // Set before the checks, so a refused text still leaves its ID part in `key`. Without a colon
  // substr takes the whole text.
  key = TFrameKey{text.substr(0, colon), std::nullopt, std::nullopt};
  if (!rillwerk::IsValidFrameID(key.id, kFourLetterVersion)) {
    why = "\"" + key.id + "\" is no frame ID (four capital letters or digits)";
    return false;
  }
  if (colon == std::string::npos) return true;
  if (!HasDescription(key.id)) {
    why = key.id + " has no description; only TXXX, WXXX, COMM and USLT take one";
    return false;
  }
  std::string rest = text.substr(colon + 1);
  // The last colon counts: "um 12:00:eng" splits into "um 12:00" and "eng". Hence a COMM or USLT
  // description that holds a colon needs a language after it.
  const size_t second = HasLanguage(key.id) ? rest.rfind(':') : std::string::npos;
  if (second != std::string::npos) {
    key.language = rest.substr(second + 1);
    rest.erase(second);
    if (key.language->size() != kLanguageLength) {
      why = "the language of " + key.id + " is three letters (deu, eng, ...), not \"" +
            *key.language + "\"";
      return false;
    }
  }
  key.description = rest;
  return true;
}

bool SettableFrame(const std::string& id, std::string& why) {
  if (id[0] == 'T' || id[0] == 'W' || id == "COMM" || id == "USLT") return true;
  for (const TOtherWay& way : kOtherWays) {
    if (id == way.id) {
      why = id + " is not set with --set; use " + way.use;
      return false;
    }
  }
  why = id + " holds no text or link; --set cannot give it a value (--delete removes it)";
  return false;
}

}  // namespace sondrel

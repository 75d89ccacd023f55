#include "tools/frame_key.h"

#include <gtest/gtest.h>

namespace sondrel {
namespace {

struct TKeyCase {
  const char* text;
  bool ok;
  const char* id;
  std::optional<std::string> description;
  std::optional<std::string> language;
  const char* why;  // a part of the reason given, for a key that is refused
};

// The description runs to the last colon for COMM and USLT, whose language
// follows it, and to the end for TXXX and WXXX, so a description may hold
// colons (a URL, a time).
TEST(FrameKey, IdDescriptionAndLanguage) {
  const TKeyCase cases[] = {
      {"TIT2", true, "TIT2", std::nullopt, std::nullopt, ""},
      {"TXXX:Stimmung", true, "TXXX", "Stimmung", std::nullopt, ""},
      {"TXXX:", true, "TXXX", "", std::nullopt, ""},
      {"TXXX:a:b:c", true, "TXXX", "a:b:c", std::nullopt, ""},
      {"WXXX:http://x.example/", true, "WXXX", "http://x.example/", std::nullopt, ""},
      {"COMM:Notiz:deu", true, "COMM", "Notiz", "deu", ""},
      {"COMM:Notiz", true, "COMM", "Notiz", std::nullopt, ""},
      {"USLT:um 12:00:eng", true, "USLT", "um 12:00", "eng", ""},
      {"COMM::eng", true, "COMM", "", "eng", ""},
      {"tit2", false, "", std::nullopt, std::nullopt, "no frame ID"},
      {"TIT", false, "", std::nullopt, std::nullopt, "no frame ID"},
      {"TIT22", false, "", std::nullopt, std::nullopt, "no frame ID"},
      {"", false, "", std::nullopt, std::nullopt, "no frame ID"},
      {"TIT2:x", false, "", std::nullopt, std::nullopt, "has no description"},
      {"COMM:Notiz:de", false, "", std::nullopt, std::nullopt, "three letters"},
      {"COMM:a:Notiz", false, "", std::nullopt, std::nullopt, "three letters"},
  };
  for (const TKeyCase& c : cases) {
    TFrameKey key;
    std::string why;
    ASSERT_EQ(c.ok, ParseFrameKey(c.text, key, why)) << c.text << ": " << why;
    if (!c.ok) {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
      continue;
    }
    EXPECT_EQ(key.id, c.id) << c.text;
    EXPECT_EQ(key.description, c.description) << c.text;
    EXPECT_EQ(key.language, c.language) << c.text;
  }
}

// Text and URL frames, comments and lyrics take a value; pictures and
// chapters are pointed to their own options, other frames refused.
TEST(FrameKey, WhichFramesTakeAValue) {
  const struct {
    const char* id;
    bool settable;
    const char* why;
  } cases[] = {
      {"TIT2", true, ""},
      {"TXXX", true, ""},
      {"WOAR", true, ""},
      {"WXXX", true, ""},
      {"COMM", true, ""},
      {"USLT", true, ""},
      {"APIC", false, "--picture"},
      {"CHAP", false, "--chapters"},
      {"CTOC", false, "--chapters"},
      {"PRIV", false, "--delete"},
      {"SYLT", false, "--delete"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(c.settable, SettableFrame(c.id, why)) << c.id;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.id << ": " << why;
  }
}

}  // namespace
}  // namespace sondrel

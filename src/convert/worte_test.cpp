#include "convert/worte.h"

#include <gtest/gtest.h>

namespace sondrel {
namespace {

struct WortFall {
  const char* text;
  const char* trenner;
  int32_t anzahl;
  int32_t n;
  const char* wort;
};

TEST(Worte, CountsAndPicksWords) {
  const WortFall faelle[] = {
      {"", " ", 0, 1, ""},
      {"   ", " ", 0, 1, ""},
      {"128 44100", " ", 2, 2, "44100"},
      {"  a  b  ", " ", 2, 1, "a"},
      {"a b", " ", 2, 3, ""},
      {"a b", " ", 2, 0, ""},
      {"Duration: 00:03:25.47, start", " .", 4, 2, "00:03:25"},
      {"time=00:01:05.32 bitrate", " .=", 4, 2, "00:01:05"},
      {"a/b//c/", "/", 3, 3, "c"},
      {"ab", "", 1, 1, "ab"},
      // A character is a separator only when it stands in the set itself:
      // "ä" and "ö" share their first UTF-8 byte.
      {"xäyöz", "ö", 2, 1, "xäy"},
      {"xäyöz", "ö", 2, 2, "z"},
      {"Hörspiel Älter", "Ä ", 2, 2, "lter"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string("'") + f.text + "' / '" + f.trenner + "'");
    EXPECT_EQ(ZaehleWorte(f.text, f.trenner), f.anzahl);
    EXPECT_EQ(HoleWort(f.text, f.n, f.trenner), f.wort);
  }
}

}  // namespace
}  // namespace sondrel

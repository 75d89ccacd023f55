/*
 * Table-driven checks of the four title functions, each comparing exact results. The percentage
 * table mixes playing time and file counts to reach both ways of reckoning, and the later tables
 * pin the German wording, including what is left out.
 */
#include "console/fenstertitel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sondrel {
namespace {

// The share is rounded down, so 35 s of 3600 s is still 0 and 36 s is 1. Rows with a playing time
// of 0 or NaN in all must switch to the file share, where 2 of 3 gives 66.
TEST(FensterTitel, ProzentDesLaufs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Fall {
    int64_t dateienFertig;
    int64_t dateienGesamt;
    double fertig;
    double gesamt;
    int prozent;
  } const faelle[] = {
      // clang-format off
      // The share of the playing time.
      {0, 3, 0, 3600, 0},       {0, 3, 35, 3600, 0},      {1, 3, 36, 3600, 1},
      {1, 3, 1332, 3600, 37},   {2, 3, 3599.9, 3600, 99}, {0, 3, -5, 3600, 0},
      {1, 3, nan, 3600, 0},
      // 100 only when every file is done: not for a conversion at its end,
      // nor for files left that play no time.
      {3, 3, 3600, 3600, 100},  {3, 3, 4000, 3600, 100},  {2, 3, 3600, 3600, 99},
      {0, 1, 3600, 3600, 99},   {2, 3, 4000, 3600, 99},
      // Files too short to tell a playing time: the share of the files.
      {0, 1, 0, 0, 0},          {1, 2, 0, 0, 50},         {2, 3, 0, 0, 66},
      {1, 1, 0, 0, 100},        {1, 2, 10, nan, 50},
      // Nothing to convert.
      {0, 0, 0, 0, 100},        {0, 0, 10, nan, 100},
      // clang-format on
  };
  // The message prints the inputs, since the rows carry no names.
  for (const Fall& f : faelle)
    EXPECT_EQ(LaufProzent(f.dateienFertig, f.dateienGesamt, f.fertig, f.gesamt), f.prozent)
        << f.dateienFertig << "/" << f.dateienGesamt << " " << f.fertig << "/" << f.gesamt;
}

// Only a count of exactly 1 takes the singular; 0 and 1001 take the plural, the latter with its
// thousands point.
TEST(FensterTitel, PlanTitel) {
  struct Fall {
    int64_t gefunden;
    const char* titel;
  } const faelle[] = {
      {0, "sondrel – plant den Lauf – 0 Dateien gefunden"},
      {1, "sondrel – plant den Lauf – 1 Datei gefunden"},
      {2, "sondrel – plant den Lauf – 2 Dateien gefunden"},
      {1001, "sondrel – plant den Lauf – 1.001 Dateien gefunden"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(PlanTitel("sondrel", f.gefunden), f.titel);
}

// The rows sit on both sides of each switch: 55 stays in seconds and 56 turns into a minute. 3569
// s is 59.48 min and rounds to 59, but 3571 s rounds to 60 and so reads "1 h". Infinity is cut to
// 1e9 s, which is 16666667 min, or 277777 h 47 min.
TEST(FensterTitel, Restzeit) {
  struct Fall {
    double sekunden;
    const char* text;
  } const faelle[] = {
      {0, "noch 0 s"},
      {-3, "noch 0 s"},
      {0.2, "noch 5 s"},
      {5, "noch 5 s"},
      {5.1, "noch 10 s"},
      {54, "noch 55 s"},
      {55, "noch 55 s"},
      {56, "noch 1 min"},
      {89, "noch 1 min"},
      {90, "noch 2 min"},
      {59 * 60 + 29, "noch 59 min"},
      {59 * 60 + 31, "noch 1 h"},
      {3600, "noch 1 h"},
      {4320, "noch 1 h 12 min"},
      {3 * 3600 + 29, "noch 3 h"},
      {25 * 3600 + 59 * 60 + 40, "noch 26 h"},
      {100 * 3600 + 60, "noch 100 h 1 min"},
      {std::numeric_limits<double>::infinity(), "noch 277777 h 47 min"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(RestzeitText(f.sekunden), f.text) << f.sekunden;
}

// The time part must vanish, together with its separator, for nullopt, for 0 and for NaN. The 44 s
// row shows that the step rounding of RestzeitText applies here too.
TEST(FensterTitel, GanzerTitel) {
  struct Fall {
    int64_t fertig;
    int64_t gesamt;
    int prozent;
    std::optional<double> rest;
    const char* titel;
  } const faelle[] = {
      {1234, 5678, 37, 4320.0, "sondrel – 1.234/5.678 – 37 % – noch 1 h 12 min"},
      {0, 5678, 0, std::nullopt, "sondrel – 0/5.678 – 0 %"},
      {3, 8, 40, 44.0, "sondrel – 3/8 – 40 % – noch 45 s"},
      {8, 8, 100, 0.0, "sondrel – 8/8 – 100 %"},
      {7, 8, 99, std::numeric_limits<double>::quiet_NaN(), "sondrel – 7/8 – 99 %"},
  };
  for (const Fall& f : faelle)
    EXPECT_EQ(FensterTitel("sondrel", f.fertig, f.gesamt, f.prozent, f.rest), f.titel);
}

}  // namespace
}  // namespace sondrel

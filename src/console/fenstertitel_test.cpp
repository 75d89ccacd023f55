/*
 * Pins the rounding limits of the title's percentage and time texts, then the assembled title. The
 * tables also feed in NaN, infinity and negative figures, which must still give a well-formed
 * text.
 */
#include "console/fenstertitel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sondrel {
namespace {

// 35 of 3600 s is 0.97 % and stays 0, while 36 s is exactly 1 %. NaN as the finished time gives 0,
// but as the total it gives 100.
TEST(FensterTitel, ProzentDerSpielzeit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Fall {
    double fertig;
    double gesamt;
    int prozent;
  } const faelle[] = {
      {0, 3600, 0},      {35, 3600, 0},      {36, 3600, 1},
      {1332, 3600, 37},  {3599.9, 3600, 99},  // 100 only when all is done
      {3600, 3600, 100}, {4000, 3600, 100},  {-5, 3600, 0},
      {0, 0, 100},       {nan, 3600, 0},     {10, nan, 100},
  };
  for (const Fall& f : faelle)
    EXPECT_EQ(SpielzeitProzent(f.fertig, f.gesamt), f.prozent) << f.fertig << "/" << f.gesamt;
}

// 90 s is 1.5 min, and std::round takes halves upwards to 2. 25 h 59 min 40 s rounds to 1560 min,
// so the hour carries over to 26 with no minutes left.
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

// No estimate, zero and NaN each drop the last part together with its separator.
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

#include "console/zahltext.h"

#include <gtest/gtest.h>

#include <limits>

namespace sondrel {
namespace {

TEST(Zahltext, Tausenderpunkte) {
  struct Fall {
    int64_t wert;
    const char* text;
  } const faelle[] = {
      {0, "0"},          {999, "999"},        {1000, "1.000"},
      {5678, "5.678"},   {100000, "100.000"}, {1234567, "1.234.567"},
      {-1234, "-1.234"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(MitTausenderpunkten(f.wert), f.text) << f.wert;
}

// One form for every time span the program shows (the preview's playing
// time, the title's time left): seconds under a minute, then minutes
// rounded to the nearest, hours without "0 min".
TEST(Zahltext, Dauer) {
  struct Fall {
    double sekunden;
    const char* text;
  } const faelle[] = {
      {0, "0 s"},
      {-3, "0 s"},
      {std::numeric_limits<double>::quiet_NaN(), "0 s"},
      {0.4, "0 s"},
      {45, "45 s"},
      {59.4, "59 s"},
      {59.6, "1 min"},
      {60, "1 min"},
      {89, "1 min"},
      {90, "2 min"},
      {3569, "59 min"},
      {3599, "1 h"},
      {3600, "1 h"},
      {4320, "1 h 12 min"},
      {360000, "100 h"},
      {360060, "100 h 1 min"},
      {std::numeric_limits<double>::infinity(), "277777 h 47 min"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(DauerAlsText(f.sekunden), f.text) << f.sekunden;
}

}  // namespace
}  // namespace sondrel

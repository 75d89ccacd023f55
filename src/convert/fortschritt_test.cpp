#include "convert/fortschritt.h"

#include <gtest/gtest.h>

namespace sondrel {
namespace {

TEST(Zeitwert, Parts) {
  struct Fall {
    const char* text;
    int32_t sekunden;
  } const faelle[] = {
      {"00:03:25", 205}, {"03:25", 205},   {"25", 25},         {"1:00:00", 3600},
      {"1:2:3:4", 0},    {"", 0},          {"N/A,", 0},        {"00:x:05", 5},
      {"::07", 7},       {"-00:00:01", 1}, {"99999999999", 0},
  };
  for (const auto& f : faelle) EXPECT_EQ(Zeitwert(f.text), f.sekunden) << f.text;
}

struct ZeilenFall {
  const char* zeile;
  int32_t maxVorher, aktVorher;
  int32_t max, akt, convertMax;
};

TEST(WerteZeileAus, DurationAndProgress) {
  const ZeilenFall faelle[] = {
      {"  Duration: 00:03:25.47, start: 0.025057, bitrate: 128 kb/s", 0, 0, 205, 0, -1},
      {"  Duration: N/A, bitrate: N/A", 100, 0, 0, 0, -1},
      {"duration: 00:03:25.47", 7, 0, 7, 0, -1},  // letter case as written
      {"size=    1024kB time=00:01:05.32 bitrate= 128.0kbits/s", 205, 3, 205, 65, 65},
      // beyond the duration: limited, while FConvertMaxDauer keeps the time
      {"size=    1024kB time=00:04:00.00 bitrate= 128.0kbits/s", 205, 3, 205, 205, 240},
      // several records in one line: the first time= counts
      {"size= 1kB time=00:00:10.00 x\rsize= 2kB time=00:00:20.00 x\r", 205, 0, 205, 10, 10},
      {"time=00:00:10.00 bitrate=1", 205, 3, 205, 3, -1},   // no size=
      {"size= 1kB time=1:00:00:10.00", 205, 3, 205, 0, 0},  // four parts
      {"size= 1kB time=N/A bitrate=N/A", 205, 3, 205, 0, 0},
      // without a duration the position is counted but capped at 0
      {"size= 1kB time=00:00:30.00", 0, 0, 0, 0, 30},
      // both rules in one line, duration first
      {"Duration: 00:00:50.00 size= 1kB time=00:00:40.00", 0, 0, 50, 40, 40},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.zeile);
    TKonvertierungsfortschritt fortschritt;
    fortschritt.FConvertMaxDauer = -1;
    int32_t max = f.maxVorher;
    int32_t akt = f.aktVorher;
    WerteZeileAus(fortschritt, f.zeile, max, akt);
    EXPECT_EQ(max, f.max);
    EXPECT_EQ(akt, f.akt);
    EXPECT_EQ(fortschritt.FConvertMaxDauer, f.convertMax);
  }
}

}  // namespace
}  // namespace sondrel

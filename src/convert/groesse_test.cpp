/*
 * Pins the size text around its unit limits and the share calculation with its zero results, on
 * plain numbers without touching a disk.
 */
#include "convert/groesse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sondrel {
namespace {

TEST(GroesseAlsText, Units) {
  constexpr int64_t K = 1024;
  // 1048575 is one byte short of a MegaByte: it stays in KiloByte and is cut to 1.023, not rounded
  // up. TeraByte is the last unit, so larger sizes gain a thousands point instead.
  struct Fall {
    bool kuerzen;
    int64_t groesse;
    const char* text;
  } const faelle[] = {
      {true, 512, "512 Bytes"},
      {false, 512, "512 Bytes   "},
      {true, 0, "0 Bytes"},
      {true, -1, "-1 Bytes"},
      {true, 1023, "1.023 Bytes"},
      {true, 1536, "1 KiloByte"},
      {true, 1048575, "1.023 KiloByte"},
      {true, 1572864, "1,50 MegaByte"},
      {true, K * K + K * 10, "1,00 MegaByte"},  // 10/1024 of a MegaByte rounds down
      {true, K * K + K * 11, "1,01 MegaByte"},
      {true, 3 * K * K * K + 512 * K * K, "3,50 GigaByte"},
      {true, 2 * K * K * K * K, "2,00 TeraByte"},
      {true, 1500 * K * K * K * K, "1.500,00 TeraByte"},
  };
  for (const auto& f : faelle) EXPECT_EQ(GroesseAlsText(f.kuerzen, f.groesse), f.text) << f.groesse;
}

TEST(Prozent, Shares) {
  EXPECT_DOUBLE_EQ(Prozent(100, 200, 50), 25.0);
  EXPECT_DOUBLE_EQ(Prozent(100, 205, 205), 100.0);
  EXPECT_DOUBLE_EQ(Prozent(100, 0, 5), 0.0);
  EXPECT_DOUBLE_EQ(Prozent(100, -3, 5), 0.0);
  EXPECT_DOUBLE_EQ(Prozent(100, 5, 0), 0.0);
  EXPECT_DOUBLE_EQ(Prozent(1000, 8, 1), 125.0);
  // The batch rounds halves to the even neighbour.
  EXPECT_EQ(std::nearbyint(Prozent(100, 8, 1)), 12.0);  // 12.5
  // 37.5 goes up where 12.5 went down: only together do they tell rounding to even from rounding
  // halves one way.
  EXPECT_EQ(std::nearbyint(Prozent(100, 8, 3)), 38.0);  // 37.5
}

}  // namespace
}  // namespace sondrel

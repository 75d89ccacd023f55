#include "console/restzeit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sondrel {
namespace {

TEST(Restzeit, NichtsBisEsEtwasZuMessenGibt) {
  struct Fall {
    const char* name;
    double wand;
    double fertig;
  } const faelle[] = {
      {"at the start", 0, 0},
      {"progress, but only a second of wall time", 1, 40},
      {"just under the least wall time", TRestzeitSchaetzung::kMindestWandzeit - 0.01, 200},
      {"wall time, but nothing converted", 30, 0},
      {"no wall time at all", 0, 100},
  };
  for (const Fall& f : faelle) {
    TRestzeitSchaetzung schaetzung;
    EXPECT_FALSE(schaetzung.Schaetze(f.wand, f.fertig, 3600)) << f.name;
  }
  // A speed from the first second alone is no measurement.
  TRestzeitSchaetzung stehend;
  EXPECT_FALSE(stehend.Schaetze(1, 40, 3600));
  EXPECT_FALSE(stehend.Schaetze(30, 40, 3600));
}

TEST(Restzeit, GleichmaessigesTempo) {
  // 10 s of playing time per second: 3000 s to go at 5 s need 300 s, and the
  // figure then counts down with the clock.
  TRestzeitSchaetzung schaetzung;
  EXPECT_FALSE(schaetzung.Schaetze(2, 20, 3050));
  for (int t = 5; t <= 300; t += 5) {
    const auto rest = schaetzung.Schaetze(t, 10.0 * t, 3050);
    ASSERT_TRUE(rest) << t;
    EXPECT_NEAR(*rest, 305 - t, 1e-6) << t;
  }
  EXPECT_EQ(schaetzung.Schaetze(305, 3050, 3050), 0.0);
  EXPECT_EQ(schaetzung.Schaetze(306, 3050, 3050), 0.0);
}

TEST(Restzeit, RuckartigerFortschrittSpringtNicht) {
  // Progress that comes in lumps (a whole file done at a time, every 20 s,
  // at 10 s per second on average): measured against the clock alone, the
  // speed would saw between far too little and right; the figure shown goes
  // down steadily with the time.
  TRestzeitSchaetzung schaetzung;
  const double gesamt = 6000;
  double vorher = 0;
  bool erster = true;
  for (double t = 0; t < 600; t += 0.5) {
    const double fertig = std::floor(t / 20) * 200;
    const auto rest = schaetzung.Schaetze(t, fertig, gesamt);
    if (t < 20) {
      EXPECT_FALSE(rest) << t;
      continue;
    }
    ASSERT_TRUE(rest) << t;
    EXPECT_NEAR(*rest, 600 - t, 1e-6) << t;
    if (!erster) {
      EXPECT_LE(*rest, vorher + 0.5) << "rises at " << t;
      EXPECT_GE(*rest, vorher - 3) << "drops at " << t;
    }
    vorher = *rest;
    erster = false;
  }
}

TEST(Restzeit, LangsameresTempoWirdNachUndNachUebernommen) {
  // 10 s per second for 100 s, then 5 s per second: the figure comes to the
  // new speed within a few smoothing times, without a jump.
  TRestzeitSchaetzung schaetzung;
  const double gesamt = 5000;
  std::optional<double> rest;
  for (double t = 5; t <= 100; t += 1) rest = schaetzung.Schaetze(t, 10 * t, gesamt);
  ASSERT_TRUE(rest);
  EXPECT_NEAR(*rest, 400, 1e-6);
  double vorher = *rest;
  for (double t = 101; t <= 300; t += 1) {
    const double fertig = 1000 + 5 * (t - 100);
    rest = schaetzung.Schaetze(t, fertig, gesamt);
    EXPECT_LT(std::fabs(*rest - vorher), 5) << t;
    vorher = *rest;
  }
  // The overall speed at 300 s: 2000 s in 300 s; 3000 s left need 450 s.
  EXPECT_NEAR(*rest, 450, 25);
}

TEST(Restzeit, DieselbeZeitZweimalAendertNichts) {
  TRestzeitSchaetzung schaetzung;
  const auto erste = schaetzung.Schaetze(10, 100, 1000);
  ASSERT_TRUE(erste);
  EXPECT_EQ(schaetzung.Schaetze(10, 150, 1000), erste);
  EXPECT_EQ(schaetzung.Schaetze(9, 150, 1000), erste);
}

}  // namespace
}  // namespace sondrel

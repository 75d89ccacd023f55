#include "convert/warteschlange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

std::atomic<bool> weiter{false};
std::atomic<int> halb{0};

// Stands for an encoder half-way through its file until the test lets it
// end; a "behalten" file stands for an output kept with -F.
int32_t HalbFertig(TThreadParams& p) {
  if (p.Indatei == "behalten") {
    p.Behalten = true;
    return 0;
  }
  p.Fortschritt.FConvertProzentMaxDauer = 100;
  p.Fortschritt.FConvertProzentAktDauer = 50;
  ++halb;
  while (!weiter) std::this_thread::yield();
  return 0;
}

TAuftrag Auftrag(const std::string& name, int32_t dauer) {
  TAuftrag a;
  a.Indatei = name;
  a.Dauer = dauer;
  return a;
}

void WarteBis(TWarteschlange& schlange, int32_t fertig) {
  while (schlange.Gesamtstand().Fertig < fertig) {
    schlange.Warte(50);
    schlange.Ernte();
  }
}

// The whole queue's figures for the title: files done of all, and the
// playing time done, the running conversions' share and kept outputs in it.
TEST(Warteschlange, GesamtstandCountsFilesAndPlayingTime) {
  weiter = false;
  halb = 0;
  TWarteschlange schlange({Auftrag("a", 10), Auftrag("behalten", 20), Auftrag("c", 30)}, 3,
                          HalbFertig);
  TWarteschlange::TGesamtstand s = schlange.Gesamtstand();
  EXPECT_FALSE(s.Begonnen);
  EXPECT_EQ(s.Fertig, 0);
  EXPECT_EQ(s.Gesamt, 3);
  EXPECT_EQ(s.FertigSekunden, 0);
  EXPECT_EQ(s.GesamtSekunden, 60);
  while (schlange.HatPlatz()) schlange.StarteNaechsten(0);
  WarteBis(schlange, 1);
  while (halb < 2) std::this_thread::yield();
  // "behalten" ended; "a" and "c" stand at half their playing time.
  s = schlange.Gesamtstand();
  EXPECT_TRUE(s.Begonnen);
  EXPECT_EQ(s.Fertig, 1);
  EXPECT_EQ(s.BehaltenSekunden, 20);
  EXPECT_DOUBLE_EQ(s.FertigSekunden, 20 + 5 + 15);
  weiter = true;
  WarteBis(schlange, 3);
  s = schlange.Gesamtstand();
  EXPECT_EQ(s.Fertig, 3);
  EXPECT_DOUBLE_EQ(s.FertigSekunden, 60);
  EXPECT_EQ(s.BehaltenSekunden, 20);
}

}  // namespace
}  // namespace sondrel

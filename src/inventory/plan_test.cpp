/*
 * Checks how a plan's entries are tied to groups and conversions, calling the plan directly in the
 * order a walk would, with made-up paths and no files on disk. The cases cover entries that were
 * not asked for, the full linking across two groups, and an entry that was never probed.
 */
#include "inventory/plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sondrel {
namespace {

using TAusgang = TPlanGruppe::TAusgang;

TAuftrag Auftrag(const std::string& indatei) {
  TAuftrag a;
  a.Indatei = indatei;
  // Keeps only the file name: /in/a/2.mp3 and /in/b/2.mp3 both give /out/2.mp3, so the output path
  // alone cannot tell them apart.
  a.Outdatei = "/out/" + indatei.substr(indatei.rfind('/') + 1);
  return a;
}

TEST(PlanEintraege, KeptOnlyWhenAskedFor) {
  TPlan plan;
  plan.OeffneGruppe("/in/a/");
  plan.Gefunden("/in/a/1.mp3");
  plan.Erkannt(128, 44100);
  plan.SchliesseGruppe(TAusgang::AlleOk);
  // Erkannt found no entry to write to and returned, while the group's own count went up
  // regardless.
  EXPECT_TRUE(plan.Eintraege().empty());
  EXPECT_EQ(plan.Gruppen()[0].Gefunden, 1);
}

TEST(PlanEintraege, EachEntryHasItsGroupRatesAndConversion) {
  TPlan plan;
  plan.MerkeEintraege();
  // Found while no group is open: it goes with the next group.
  plan.Gefunden("/in/a/vorab.mp3");
  plan.NichtErkannt("Die Datei \"/in/a/vorab.mp3\" konnte nicht identifiziert werden!");
  plan.OeffneGruppe("/in/a/");
  for (const char* name : {"/in/a/1.mp3", "/in/a/2.mp3", "/in/a/3.mp3"}) {
    plan.Gefunden(name);
    // Index 6 is the digit in the name, so only 2.mp3 gets 64.
    plan.Erkannt(name[6] == '2' ? 64 : 128, 44100);
  }
  plan.SchliesseGruppe(TAusgang::Bearbeiten, {Auftrag("/in/a/2.mp3")});
  plan.OeffneGruppe("/in/b/");
  // The same name in another group is another entry.
  plan.Gefunden("/in/b/2.mp3");
  plan.Erkannt(96, 22050);
  plan.Gefunden("/in/b/4.mp3");
  plan.Erkannt(128, 22050);
  // Listed against the order they were found in: 4.mp3 takes number 1 and 2.mp3 number 2, behind
  // the 0 of the first group, so a match by position instead of path would fail.
  plan.SchliesseGruppe(TAusgang::Bearbeiten, {Auftrag("/in/b/4.mp3"), Auftrag("/in/b/2.mp3")});

  struct TFall {
    const char* Indatei;
    int32_t Gruppe;
    bool Erkannt;
    int32_t Bitrate;
    int32_t Auftrag;
    const char* Outdatei;
  };
  const TFall faelle[] = {
      {"/in/a/vorab.mp3", 0, false, 0, -1, ""},      {"/in/a/1.mp3", 0, true, 128, -1, ""},
      {"/in/a/2.mp3", 0, true, 64, 0, "/out/2.mp3"}, {"/in/a/3.mp3", 0, true, 128, -1, ""},
      {"/in/b/2.mp3", 1, true, 96, 2, "/out/2.mp3"}, {"/in/b/4.mp3", 1, true, 128, 1, "/out/4.mp3"},
  };
  const std::vector<TPlanEintrag>& eintraege = plan.Eintraege();
  ASSERT_EQ(eintraege.size(), std::size(faelle));
  for (size_t i = 0; i < eintraege.size(); ++i) {
    const TPlanEintrag& e = eintraege[i];
    const TFall& f = faelle[i];
    SCOPED_TRACE(f.Indatei);
    EXPECT_EQ(e.Indatei, f.Indatei);
    EXPECT_EQ(e.Gruppe, f.Gruppe);
    EXPECT_TRUE(e.Geprobt);
    EXPECT_EQ(e.Erkannt, f.Erkannt);
    EXPECT_EQ(e.Bitrate, f.Bitrate);
    EXPECT_EQ(e.Auftrag, f.Auftrag);
    EXPECT_EQ(e.Outdatei, f.Outdatei);
  }
  EXPECT_EQ(eintraege[0].Zeile, "Die Datei \"/in/a/vorab.mp3\" konnte nicht identifiziert werden!");
  EXPECT_EQ(eintraege[4].Samplerate, 22050);
  // The line is the group's for the log as well.
  ASSERT_EQ(plan.Gruppen()[0].Fehler.size(), 1u);
}

TEST(PlanEintraege, AnEntryTheWalkStoppedAtIsNotProbed) {
  TPlan plan;
  plan.MerkeEintraege();
  plan.OeffneGruppe("/in/a/");
  plan.Gefunden("/in/a/1.mp3");
  ASSERT_EQ(plan.Eintraege().size(), 1u);
  // Without a call to Erkannt or NichtErkannt both flags keep their defaults, as when a walk is
  // cancelled at this file.
  EXPECT_FALSE(plan.Eintraege()[0].Geprobt);
  EXPECT_FALSE(plan.Eintraege()[0].Erkannt);
}

}  // namespace
}  // namespace sondrel

#include "inventory/durchsuche.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "helpers/files.h"
#include "helpers/mpeg_frames.h"
#include "helpers/temp_folder.h"
#include "inventory/dateien.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

namespace fs = std::filesystem;
namespace tf = rillwerk::testframes;
using testhelpers::Native;
using TAusgang = TPlanGruppe::TAusgang;

// The quiet walk makes the plan: nothing is counted, logged or written
// while it runs; each group carries its story and its conversions.
class PlanWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Inordner = FOrdner.File("in/");
    Outordner = FOrdner.File("out/");
    fs::create_directories(Inordner);
    BeginneLauf();
    Dateien = std::make_unique<TDateien>();
    Ordnerebene = 2;
  }
  void TearDown() override {
    Dateien.reset();
    LogListe.reset();
  }
  void Mp3(const std::string& name, const tf::THeaderBits& h, int laenge, int frames = 10) {
    const std::string pfad = Inordner + Native(name);
    fs::create_directories(fs::path(pfad).parent_path());
    testhelpers::WriteBytes(pfad,
                            tf::TBytes().Frames(h, static_cast<size_t>(laenge), frames).Get());
  }
  testhelpers::TTempFolder FOrdner{"sondrel-plan"};
};

TEST_F(PlanWalkTest, EachGroupWithItsStoryAndConversions) {
  Mp3("lose.mp3", tf::Mpeg1Layer3_128k_48000(), tf::kLen128k48000);  // above the group level
  Mp3("A/eins.mp3", tf::Mpeg1Layer3_128k_48000(), tf::kLen128k48000);
  Mp3("A/zwei.mp3", tf::Mpeg1Layer3_128k_48000(), tf::kLen128k48000);
  Mp3("A/drei.mp3", tf::Mpeg2Layer3_64k_24000(), tf::kLen64k24000, 500);  // 12 s
  std::ofstream(Inordner + "A/kaputt.mp3") << "no audio";
  Mp3("B/allein.mp3", tf::Mpeg2Layer3_64k_24000(), tf::kLen64k24000);
  fs::create_directories(Inordner + "C");
  Mp3("D/x.mp3", tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100);
  Mp3("D/tief/y.mp3", tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100);
  Mp3("D/tief/z.mp3", tf::Mpeg2Layer3_64k_24000(), tf::kLen64k24000);

  TPlan plan;
  DurchsucheOrdner(Inordner, plan);
  EXPECT_EQ(AnzGefunden, 0);
  EXPECT_EQ(AnzFehler, 0);
  EXPECT_TRUE(LogListe->empty());

  std::map<std::string, const TPlanGruppe*> gruppen;
  for (const TPlanGruppe& g : plan.Gruppen()) gruppen[g.Pfad] = &g;
  ASSERT_EQ(gruppen.size(), 4u);
  const TPlanGruppe& a = *gruppen.at(Inordner + Native("A/"));
  EXPECT_EQ(a.Gefunden, 4);
  EXPECT_EQ(a.Fehler, std::vector<std::string>{"Die Datei \"" + Inordner + Native("A/kaputt.mp3") +
                                               "\" konnte nicht identifiziert werden!"});
  EXPECT_EQ(a.Ausgang, TAusgang::Bearbeiten);
  EXPECT_EQ(a.Statusmeldung, "Bearbeite 1 Datei (128 Bit/48000 Sample): ");
  ASSERT_EQ(a.AnzahlAuftraege, 1);
  const TAuftrag& drei = plan.Auftraege().at(static_cast<size_t>(a.ErsterAuftrag));
  EXPECT_EQ(drei.Indatei, Inordner + Native("A/drei.mp3"));
  EXPECT_EQ(drei.Outdatei, Outordner + Native("A/drei.mp3"));
  EXPECT_EQ(drei.Bitrate, 128);
  EXPECT_EQ(drei.Samplerate, 48000);
  EXPECT_EQ(drei.QuellBitrate, 64);
  EXPECT_EQ(drei.QuellSamplerate, 24000);
  EXPECT_EQ(drei.Dauer, 12);

  EXPECT_EQ(gruppen.at(Inordner + Native("B/"))->Ausgang, TAusgang::AlleOk);
  EXPECT_EQ(gruppen.at(Inordner + Native("B/"))->Gefunden, 1);
  EXPECT_EQ(gruppen.at(Inordner + Native("C/"))->Ausgang, TAusgang::KeineDateien);
  const TPlanGruppe& d = *gruppen.at(Inordner + Native("D/"));
  EXPECT_EQ(d.Gefunden, 3);
  ASSERT_EQ(d.AnzahlAuftraege, 1);
  EXPECT_EQ(plan.Auftraege().at(static_cast<size_t>(d.ErsterAuftrag)).Indatei,
            Inordner + Native("D/tief/z.mp3"));
  EXPECT_EQ(d.Ziel.BitSampleString, "128 44100");

  // The conversions lie in group order, each group's together.
  int32_t naechster = 0;
  for (const TPlanGruppe& g : plan.Gruppen()) {
    EXPECT_EQ(g.ErsterAuftrag, naechster) << g.Pfad;
    naechster += g.AnzahlAuftraege;
  }
  EXPECT_EQ(naechster, static_cast<int32_t>(plan.Auftraege().size()));
  EXPECT_EQ(Dateien->Count(), 0);
}

// A target the encoder cannot make (here the Layer II rate 384) becomes the
// Layer III rate it makes instead, wherever the target goes; a file that
// already has that rate is left as it is.
TEST_F(PlanWalkTest, TheTargetIsARateTheEncoderMakes) {
  tf::THeaderBits layer2;
  layer2.layer = 2;
  layer2.bitrate = 14;  // 384 kbit/s
  layer2.samplerate = 1;
  tf::THeaderBits hoch;
  hoch.bitrate = 14;  // 320 kbit/s
  hoch.samplerate = 1;
  Mp3("E/eins.mp3", layer2, 1152);
  Mp3("E/zwei.mp3", layer2, 1152);
  Mp3("E/schon.mp3", hoch, 960);
  Mp3("E/anders.mp3", tf::Mpeg1Layer3_128k_48000(), tf::kLen128k48000);

  TPlan plan;
  DurchsucheOrdner(Inordner, plan);
  ASSERT_EQ(plan.Gruppen().size(), 1u);
  const TPlanGruppe& e = plan.Gruppen()[0];
  EXPECT_EQ(e.Statusmeldung, "Bearbeite 1 Datei (320 Bit/48000 Sample): ");
  EXPECT_EQ(e.Ziel.BitSampleString, "320 48000");
  EXPECT_EQ(e.Ziel.Bitrate, 320);
  ASSERT_EQ(plan.Auftraege().size(), 1u);
  const TAuftrag& anders = plan.Auftraege()[0];
  EXPECT_EQ(anders.Indatei, Inordner + Native("E/anders.mp3"));
  EXPECT_EQ(anders.Bitrate, 320);
  EXPECT_EQ(anders.Samplerate, 48000);
}

// Lines logged while no group is open go with the next group, and those
// behind the last group get a place of their own.
TEST(PlanTest, LinesOutsideGroupsKeepTheirPlace) {
  TPlan plan;
  plan.Fehler("vorab");
  plan.OeffneGruppe("/in/A/");
  plan.Gefunden();
  plan.SchliesseGruppe(TAusgang::KeineDateien);
  plan.Fehler("zwischen");
  plan.OeffneGruppe("/in/B/");
  plan.Fehler("in B");
  plan.SchliesseGruppe(TAusgang::Bearbeiten, {TAuftrag(), TAuftrag()});
  plan.Fehler("hinten");
  plan.Ende();
  const auto& g = plan.Gruppen();
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].Fehler, std::vector<std::string>{"vorab"});
  EXPECT_EQ(g[0].Gefunden, 1);
  EXPECT_EQ(g[1].Fehler, (std::vector<std::string>{"zwischen", "in B"}));
  EXPECT_EQ(g[1].ErsterAuftrag, 0);
  EXPECT_EQ(g[1].AnzahlAuftraege, 2);
  EXPECT_EQ(g[2].Ausgang, TAusgang::OhneGruppe);
  EXPECT_EQ(g[2].Fehler, std::vector<std::string>{"hinten"});
  EXPECT_EQ(g[2].ErsterAuftrag, 2);

  // A walk cancelled inside a group leaves it open.
  TPlan abgebrochen;
  abgebrochen.OeffneGruppe("/in/A/");
  abgebrochen.Gefunden();
  abgebrochen.Ende();
  ASSERT_EQ(abgebrochen.Gruppen().size(), 1u);
  EXPECT_EQ(abgebrochen.Gruppen()[0].Ausgang, TAusgang::Offen);
}

}  // namespace
}  // namespace sondrel

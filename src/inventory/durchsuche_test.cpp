#include "inventory/durchsuche.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "helpers/files.h"
#include "helpers/mpeg_frames.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"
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
class Plansuche : public ::testing::Test {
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

TEST_F(Plansuche, EachGroupWithItsStoryAndConversions) {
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
TEST_F(Plansuche, TheTargetIsARateTheEncoderMakes) {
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
TEST(Plan, LinesOutsideGroupsKeepTheirPlace) {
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

// Everything the plan holds, as one text: two plans are the same when their
// texts are.
std::string PlanText(const TPlan& plan) {
  std::string text;
  for (const TPlanGruppe& g : plan.Gruppen()) {
    text += "Gruppe " + g.Pfad + " gefunden " + std::to_string(g.Gefunden) + " ausgang " +
            std::to_string(static_cast<int>(g.Ausgang)) + " ziel " + g.Ziel.BitSampleString +
            " status " + g.Statusmeldung + " auftraege " + std::to_string(g.ErsterAuftrag) + "+" +
            std::to_string(g.AnzahlAuftraege) + "\n";
    for (const std::string& f : g.Fehler) text += "  " + f + "\n";
  }
  for (const TAuftrag& a : plan.Auftraege()) {
    text += a.Indatei + " -> " + a.Outdatei + " " + std::to_string(a.QuellBitrate) + "/" +
            std::to_string(a.QuellSamplerate) + " -> " + std::to_string(a.Bitrate) + "/" +
            std::to_string(a.Samplerate) + " " + std::to_string(a.Dauer) + " s " +
            std::to_string(a.Groesse) + " B\n";
  }
  return text;
}

// The look-ahead changes nothing of the plan: on trees of every odd shape
// the walk with threads makes the plan the walk alone makes, run after run,
// at every group level.
TEST_F(Plansuche, ThePlanIsTheSameWithQuestionsUnderWay) {
  using TBau = std::function<void()>;
  const auto viele = [&](const std::string& ordner, int anzahl) {
    // Rates in a pattern that leaves ties, so the order decides the target.
    for (int i = 0; i < anzahl; ++i) {
      const std::string name = ordner + "/t" + std::to_string(i * 7919 % 1000) + ".mp3";
      if (i % 3 == 0) {
        Mp3(name, tf::Mpeg2Layer3_64k_24000(), tf::kLen64k24000, 3 + i % 5);
      } else if (i % 3 == 1) {
        Mp3(name, tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, 3 + i % 4);
      } else {
        Mp3(name, tf::Mpeg1Layer3_128k_48000(), tf::kLen128k48000);
      }
    }
  };
  struct TFall {
    const char* name;
    TBau bau;
    int32_t gruppen;  // at group level 2; -1: one per folder at the top
  } faelle[] = {
      {"many files in one folder, ties decided by the names", [&] { viele("Buch", 400); }, 1},
      {"many small folders, deep and flat",
       [&] {
         for (int b = 0; b < 30; ++b)
           viele("B" + std::to_string(b) + "/cd/" + std::to_string(b % 3), 4);
         for (int b = 0; b < 30; ++b) viele("F" + std::to_string(b), 2);
       },
       60},
      {"folders and files that are odd",
       [&] {
         viele("A", 5);
         fs::create_directories(Inordner + "A/ordner.mp3/innen");
         viele("A/ordner.mp3/innen", 3);
         std::ofstream(Inordner + "A/leer.mp3");
         std::ofstream(Inordner + "A/kaputt.MP3") << "keine Musik";
         std::ofstream(Inordner + "A/bild.jpg") << "kein mp3";
         // A fifo the walk would wait at if it opened it (Linux only).
         if (!testhelpers::kUnderWindows) {
           ASSERT_EQ(testhelpers::RunTool({"mkfifo", Inordner + "A/rohr.mp3"}).status, 0);
         }
         fs::create_directories(Inordner + "Leer/auch/leer");
         viele("lose", 0);
         Mp3("oben.mp3", tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100);
         fs::create_directories(Inordner + "Z");
         std::ofstream(Inordner + "Z/nur kaputt.mp3") << "x";
       },
       3},
      {"links back into the tree and to a sibling",
       [&] {
         viele("A/x", 6);
         viele("B", 6);
         if (testhelpers::kUnderWindows) {  // wine makes no symbolic links
           fs::create_directories(Inordner + "C");
           return;
         }
         fs::create_directory_symlink(Inordner + "A", Inordner + "A/x/zurueck");
         fs::create_directory_symlink(Inordner + "B", Inordner + "A/zum B");
         fs::create_directory_symlink(Inordner + "A/x", Inordner + "C");
         fs::create_symlink(Inordner + "B/t0.mp3", Inordner + "C2.mp3");
         fs::create_symlink(Inordner + "fehlt.mp3", Inordner + "B/weg.mp3");
       },
       // B and C were entered through the links inside A already.
       testhelpers::kUnderWindows ? 3 : 1},
      {"names that sort differently by case and by letters",
       [&] {
         for (const char* n : {"b", "B", "ä", "Ä", "a", "_", "Z", "ß"}) {
           viele(std::string("Name ") + n, 3);
         }
       },
       // A case-blind file system holds fewer.
       -1},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    fs::remove_all(Inordner);
    fs::create_directories(Inordner);
    fall.bau();
    for (int32_t ebene = 1; ebene <= 3; ++ebene) {
      SCOPED_TRACE("Ordnerebene " + std::to_string(ebene));
      Ordnerebene = ebene;
      TPlan allein;
      DurchsucheOrdner(Inordner, allein, 0);
      if (ebene == 2) {
        const auto oben =
            std::count_if(fs::directory_iterator(Inordner), fs::directory_iterator(),
                          [](const fs::directory_entry& e) { return e.is_directory(); });
        EXPECT_EQ(static_cast<int32_t>(allein.Gruppen().size()),
                  fall.gruppen < 0 ? static_cast<int32_t>(oben) : fall.gruppen);
      }
      for (int lauf = 0; lauf < 3; ++lauf) {
        TPlan voraus;
        DurchsucheOrdner(Inordner, voraus);
        EXPECT_EQ(PlanText(voraus), PlanText(allein));
      }
      EXPECT_EQ(Dateien->Count(), 0);
      EXPECT_FALSE(Abbruch);
    }
  }
}

}  // namespace
}  // namespace sondrel

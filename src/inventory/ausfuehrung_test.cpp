#include "inventory/ausfuehrung.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <regex>
#include <thread>

#include "convert/groesse.h"
#include "convert/temporaer.h"
#include "helpers/encoder_standin.h"
#include "helpers/files.h"
#include "helpers/mpeg_frames.h"
#include "helpers/stdin_feed.h"
#include "helpers/stdout_capture.h"
#include "helpers/temp_folder.h"
#include "platform/conventions.h"
#include "platform/paths.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

namespace fs = std::filesystem;
namespace tf = rillwerk::testframes;
using testhelpers::Native;
using TAusgang = TPlanGruppe::TAusgang;

// A stand-in encoder: a "langsam" file runs until it reads "q"; a "kaputt"
// one fails; any other is copied. The output is its last argument but one.
constexpr char kEncoder[] =
    "for a; do o=$p; p=$a; done\n"
    "case \"$2\" in\n"
    "  *langsam*) dd bs=1 count=1 2>/dev/null; exit 0;;\n"
    "  *kaputt*) exit 1;;\n"
    "esac\n"
    "cp \"$2\" \"$o\"\n";

// The free space: room for the first two conversions, none for the third.
std::atomic<int> abfragen{0};
int64_t KeinPlatzBeimDritten(const std::string&) { return ++abfragen < 3 ? 1 << 30 : 0; }

class Planlauf : public ::testing::Test {
 protected:
  void SetUp() override {
    Inordner = FOrdner.File("in/");
    Outordner = FOrdner.File("out/");
    Konvertierungsprogramm = FOrdner.File(platform::kEncoderFileName);
    testhelpers::WriteEncoder(Konvertierungsprogramm, kEncoder);
    BeginneLauf();
    Gleichzeitig = 1;
  }
  void TearDown() override {
    SetzeFreierSpeicherAbfrage(FVorher);
    LogListe.reset();
  }
  // A group of `gefunden` files whose conversions are `namen` (made here).
  void Gruppe(TPlan& plan, const std::string& name, int gefunden,
              const std::vector<std::string>& fehler, TAusgang ausgang,
              const std::vector<std::string>& namen = {}) {
    plan.OeffneGruppe(Inordner + name + platform::kPathDelimiter);
    for (int i = 0; i < gefunden; ++i) plan.Gefunden();
    for (const auto& f : fehler) plan.Fehler(f);
    std::vector<TAuftrag> auftraege;
    for (const auto& n : namen) {
      const std::string pfad = Inordner + name + platform::kPathDelimiter + Native(n);
      fs::create_directories(fs::path(pfad).parent_path());
      testhelpers::WriteBytes(
          pfad, tf::TBytes().Frames(tf::Mpeg1Layer3_128k_48000(), tf::kLen128k48000, 10).Get());
      TAuftrag a;
      a.Indatei = pfad;
      a.Outdatei = Outordner + name + platform::kPathDelimiter + Native(n);
      a.Bitrate = 128;
      a.Samplerate = 44100;
      auftraege.push_back(a);
    }
    if (ausgang == TAusgang::Bearbeiten) plan.Gruppe().Statusmeldung = "Bearbeite: ";
    plan.SchliesseGruppe(ausgang, std::move(auftraege));
  }
  std::string Lauf(TPlan& plan, const std::string& tasten = "") {
    testhelpers::TStdinFeed feed(tasten);
    EXPECT_TRUE(feed.Ok());
    testhelpers::CaptureStdout();
    FuehrePlanAus(plan);
    return testhelpers::CapturedStdout();
  }

  testhelpers::TTempFolder FOrdner{"sondrel-planlauf"};
  TFreierSpeicherAbfrage FVorher = SetzeFreierSpeicherAbfrage(nullptr);
};

// The screen tells the groups in walk order; each group's walk is counted
// and logged when the screen reaches it, before its conversions.
TEST_F(Planlauf, TellsEachGroupInWalkOrder) {
  SetzeFreierSpeicherAbfrage(FVorher);
  Gleichzeitig = 2;
  TPlan plan;
  plan.Fehler("vorab");
  Gruppe(plan, "A", 1, {"in A"}, TAusgang::KeineDateien);
  Gruppe(plan, "B", 2, {}, TAusgang::AlleOk);
  Gruppe(plan, "C", 3, {"in C"}, TAusgang::Bearbeiten, {"1.mp3", "2kaputt.mp3"});
  plan.Fehler("hinten");
  plan.Ende();
  const std::string text = Lauf(plan);
  const std::string erwartet = "\r\nSuche MP3-Dateien in \"" + Inordner + Native("A/") +
                               "\"...\r\nKeine MP3-Dateien gefunden!\r\nSuche MP3-Dateien in \"" +
                               Inordner + Native("B/") +
                               "\"...\r\nAlle MP3-Dateien sind OK!\r\nSuche MP3-Dateien in \"" +
                               Inordner + Native("C/") + "\"...\r\nBearbeite: ";
  EXPECT_EQ(text.substr(0, erwartet.size()), erwartet) << text;
  EXPECT_EQ(text.substr(text.size() - 11), "2 (100%)...") << text;
  EXPECT_EQ(AnzGefunden, 6);
  EXPECT_EQ(AnzBearbeitet, 1);
  EXPECT_EQ(AnzFehler, 5);
  EXPECT_EQ(*LogListe,
            (std::vector<std::string>{"vorab", "in A", "in C",
                                      "Die Datei \"" + Inordner + Native("C/2kaputt.mp3") +
                                          "\" konnte nicht bearbeitet werden!",
                                      "hinten"}));
}

// A cancel while the first group's file runs: the second group's file that
// had completed is counted with its group's walk; the stopped ones and the
// group the queue had not reached are not.
TEST_F(Planlauf, CancelCountsTheGroupsBehindAsFarAsTheirFilesCompleted) {
  SetzeFreierSpeicherAbfrage(&KeinPlatzBeimDritten);
  abfragen = 0;
  Gleichzeitig = 2;
  TPlan plan;
  Gruppe(plan, "A", 2, {}, TAusgang::Bearbeiten, {"1langsam.mp3"});
  Gruppe(plan, "B", 3, {"in B"}, TAusgang::Bearbeiten, {"2.mp3", "3langsam.mp3"});
  Gruppe(plan, "C", 4, {"in C"}, TAusgang::Bearbeiten, {"4.mp3"});
  plan.Ende();
  const std::string text = Lauf(plan, "n\r");
  EXPECT_NE(text.find("Zu wenig Speicherplatz"), std::string::npos) << text;
  EXPECT_EQ(text.find(Native("B/\"...")), std::string::npos) << text;  // the screen stayed at A
  EXPECT_TRUE(Abbruch);
  EXPECT_EQ(AnzGefunden, 5);
  EXPECT_EQ(AnzBearbeitet, 1);
  EXPECT_EQ(AnzFehler, 1);
  EXPECT_EQ(*LogListe, std::vector<std::string>{"in B"});
  EXPECT_TRUE(fs::exists(Outordner + "B/2.mp3"));
  EXPECT_FALSE(fs::exists(Outordner + "A/1langsam.mp3"));
  EXPECT_FALSE(fs::exists(Outordner + "C/4.mp3"));
}

// What a killed run left in a folder this run writes to is removed before
// anything is converted; a folder the run does not write to is left alone,
// and so is a file of the user's named like a temporary of an older kind.
TEST_F(Planlauf, LeftoversGoFromTheFoldersItWritesTo) {
  SetzeFreierSpeicherAbfrage(FVorher);
  fs::create_directories(Outordner + "A");
  fs::create_directories(Outordner + "B");
  std::vector<std::string> reste;
  for (const char* ordner : {"A/", "A/", "B/"}) {
    TTemporaerDatei rest;
    ASSERT_TRUE(rest.LegeAn(Outordner + ordner));
    reste.push_back(rest.Name());
  }
  testhelpers::WriteBytes(Outordner + "A/.sondrel-7.tmp", {1, 2, 3});
  TPlan plan;
  Gruppe(plan, "A", 2, {}, TAusgang::Bearbeiten, {"1.mp3"});
  Gruppe(plan, "B", 2, {}, TAusgang::AlleOk);
  plan.Ende();
  Lauf(plan);
  EXPECT_EQ(AnzBearbeitet, 1);
  EXPECT_FALSE(fs::exists(reste[0]));
  EXPECT_FALSE(fs::exists(reste[1]));
  EXPECT_TRUE(fs::exists(reste[2]));
  EXPECT_TRUE(fs::exists(Outordner + "A/.sondrel-7.tmp"));
}

// Cancelled in the walk: what it walked is counted and logged, nothing is
// shown and nothing converted.
TEST_F(Planlauf, CancelInTheWalkCountsWhatItWalked) {
  TPlan plan;
  Gruppe(plan, "A", 2, {"in A"}, TAusgang::Bearbeiten, {"1.mp3"});
  plan.OeffneGruppe(Inordner + Native("B/"));
  plan.Gefunden();
  plan.Ende();
  Abbruch = true;
  const std::string text = Lauf(plan);
  EXPECT_EQ(text, "");
  EXPECT_EQ(AnzGefunden, 3);
  EXPECT_EQ(AnzFehler, 1);
  EXPECT_EQ(AnzBearbeitet, 0);
  EXPECT_FALSE(fs::exists(Outordner));
}

}  // namespace
}  // namespace sondrel

/*
 * Checks the preview's text and counters against hand-built plans: one with three kinds of group,
 * one with nothing to do that is then shown as cancelled, and one with an output already done. The
 * fixture begins a run before each test, since ZeigePlan adds to global counters, and Zeige
 * captures what is printed. Only the last test needs real files; the paths of the others are just
 * text.
 */
#include "inventory/vorschau.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "convert/herkunft.h"
#include "convert/taguebernahme.h"
#include "helpers/files.h"
#include "helpers/mpeg_frames.h"
#include "helpers/stdout_capture.h"
#include "helpers/temp_folder.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

using TAusgang = TPlanGruppe::TAusgang;

// The target is fixed at 128 kbit/s and 44100, the source sample rate at 22050, so a mix-up of the
// two would show in the text.
TAuftrag Auftrag(const std::string& indatei, int32_t quellBitrate, int32_t dauer, int64_t groesse) {
  TAuftrag a;
  a.Indatei = indatei;
  a.Bitrate = 128;
  a.Samplerate = 44100;
  a.QuellBitrate = quellBitrate;
  a.QuellSamplerate = 22050;
  a.Dauer = dauer;
  a.Groesse = groesse;
  return a;
}

class Vorschautext : public ::testing::Test {
 protected:
  void SetUp() override { BeginneLauf(); }
  void TearDown() override { LogListe.reset(); }
  static std::string Zeige(const TPlan& plan) {
    testhelpers::CaptureStdout();
    ZeigePlan(plan);
    return testhelpers::CapturedStdout();
  }
};

TEST_F(Vorschautext, ShowsEachGroupAndTheTotal) {
  TPlan plan;
  plan.OeffneGruppe("/in/A/");
  plan.Gefunden();
  plan.Fehler("Die Datei \"/in/A/x.mp3\" konnte nicht identifiziert werden!");
  plan.SchliesseGruppe(TAusgang::KeineDateien);
  plan.OeffneGruppe("/in/B/");
  plan.Gefunden();
  plan.SchliesseGruppe(TAusgang::AlleOk);
  plan.OeffneGruppe("/in/C/");
  // Four found but two to convert: AnzGefunden takes all four, while the text names the
  // conversions only.
  for (int i = 0; i < 4; ++i) plan.Gefunden();
  plan.Gruppe().Ziel.Bitrate = 128;
  plan.Gruppe().Ziel.Samplerate = 44100;
  // 10 min at 64 kbit/s with 10,000 bytes of tags; 2 h at 96 kbit/s.
  plan.SchliesseGruppe(TAusgang::Bearbeiten,
                       {Auftrag("/in/C/CD 1/eins.mp3", 64, 600, 4800000 + 10000),
                        Auftrag("/in/C/zwei.mp3", 96, 7200, 86400000)});
  plan.Ende();
  // 600 s at 128 kbit/s make 9,600,000 bytes plus 10,000 of tags, and 7200 s make 115,200,000. The
  // sum is 119.028 times 1,048,576 and is expected as 119,02: cut, not rounded.
  const std::string text = Zeige(plan);
  EXPECT_EQ(text,
            testhelpers::AsRedirected(
                "Suche MP3-Dateien in \"/in/A/\"...\r\n"
                "Die Datei \"/in/A/x.mp3\" konnte nicht identifiziert werden!\r\n"
                "Keine MP3-Dateien gefunden!\r\n"
                "Suche MP3-Dateien in \"/in/B/\"...\r\n"
                "Alle MP3-Dateien sind OK!\r\n"
                "Suche MP3-Dateien in \"/in/C/\"...\r\n"
                "Würde 2 Dateien bearbeiten (128 Bits/44100 Sample):\r\n"
                "  \"CD 1/eins.mp3\" (64 Bits/22050 Sample)\r\n"
                "  \"zwei.mp3\" (96 Bits/22050 Sample)\r\n"
                "\r\n"
                // 7800 s; 124,810,000 bytes
                "Würde 2 Dateien bearbeiten: Spielzeit 2 h 10 min, etwa 119,02 MegaByte.\r\n"));
  // One in A, one in B and four in C; the failed file of A is counted apart.
  EXPECT_EQ(AnzGefunden, 6);
  EXPECT_EQ(AnzFehler, 1);
  EXPECT_EQ(AnzBearbeitet, 0);
}

TEST_F(Vorschautext, NothingToDoAndACancelledWalk) {
  TPlan plan;
  plan.OeffneGruppe("/in/A/");
  plan.Gefunden();
  plan.SchliesseGruppe(TAusgang::AlleOk);
  plan.Ende();
  EXPECT_EQ(Zeige(plan),
            testhelpers::AsRedirected(
                "Suche MP3-Dateien in \"/in/A/\"...\r\nAlle MP3-Dateien sind OK!\r\n\r\n"
                "Es würde nichts bearbeitet.\r\n"));

  // Begins a new run, so the 1 expected below comes from the second showing alone.
  SetUp();
  Abbruch = true;
  // No text at all, not even the blank line before the total, yet the find is still counted.
  EXPECT_EQ(Zeige(plan), "");
  EXPECT_EQ(AnzGefunden, 1);
}

// With -F the files whose outputs an earlier run completed are left out,
// and counted.
TEST_F(Vorschautext, WithResumeTheDoneFilesAreLeftOut) {
  namespace tf = rillwerk::testframes;
  testhelpers::TTempFolder ordner("sondrel-vorschau");
  TPlan plan;
  plan.OeffneGruppe(ordner.Folder());
  plan.Gruppe().Ziel.Bitrate = 128;
  plan.Gruppe().Ziel.Samplerate = 44100;
  std::vector<TAuftrag> auftraege;
  for (const char* name : {"fertig", "offen"}) {
    TAuftrag a = Auftrag(ordner.File(std::string(name) + ".mp3"), 64, 60, 480000);
    a.Outdatei = ordner.File(std::string(name) + "-neu.mp3");
    testhelpers::WriteBytes(a.Indatei, {1});
    // The C++ library of the Windows build sets times in whole seconds:
    // the input's is set the same way as the output's.
    std::filesystem::last_write_time(a.Indatei, std::filesystem::last_write_time(a.Indatei));
    auftraege.push_back(a);
  }
  // Only the first conversion gets an output; the Outdatei of the second names a file that is not
  // made.
  testhelpers::WriteBytes(
      auftraege[0].Outdatei,
      tf::TBytes().Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, 20).Get());
  ASSERT_TRUE(
      UebertrageTags(auftraege[0].Indatei, auftraege[0].Outdatei, HerkunftVon(auftraege[0].Indatei))
          .Geschrieben);
  // Done last, because writing the tags changes the output's time, which is to match the input's
  // here.
  std::filesystem::last_write_time(auftraege[0].Outdatei,
                                   std::filesystem::last_write_time(auftraege[0].Indatei));
  plan.SchliesseGruppe(TAusgang::Bearbeiten, auftraege);
  plan.Ende();
  // Global, so it is set back before the check and does not reach into other tests.
  Fortsetzen = true;
  const std::string text = Zeige(plan);
  Fortsetzen = false;
  // 60 s at 128 kbit/s make 960,000 bytes, 937.5 times 1,024, expected as 937. The 480,000 bytes
  // of input are all audio at 64 kbit/s, so nothing is added for tags. The done file is counted
  // once in its group and once in the total.
  EXPECT_EQ(text, testhelpers::AsRedirected(
                      "Suche MP3-Dateien in \"" + ordner.Folder() +
                      "\"...\r\n"
                      "Würde 1 Datei bearbeiten (128 Bit/44100 Sample):\r\n"
                      "  \"offen.mp3\" (64 Bits/22050 Sample)\r\n"
                      "Schon fertig: 1 Datei.\r\n"
                      "\r\n"
                      "Würde 1 Datei bearbeiten: Spielzeit 1 min, etwa 937 KiloByte.\r\n"
                      "Schon fertig: 1 Datei.\r\n"));
}

}  // namespace
}  // namespace sondrel

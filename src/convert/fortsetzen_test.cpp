#include "convert/fortsetzen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "convert/herkunft.h"
#include "convert/taguebernahme.h"
#include "helpers/encoder_standin.h"
#include "helpers/files.h"
#include "helpers/id3v2_frame_bytes.h"
#include "helpers/mpeg_frames.h"
#include "helpers/temp_folder.h"
#include "platform/conventions.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

namespace fs = std::filesystem;
namespace tf = rillwerk::testframes;

class Fortsetzung : public ::testing::Test {
 protected:
  void SetUp() override {
    FEin = FOrdner.File("ein.mp3");
    FAus = FOrdner.File("aus.mp3");
    testhelpers::WriteBytes(FEin, Frames(tf::Mpeg2Layer3_64k_24000(), tf::kLen64k24000, 20));
    // The C++ library of the Windows build sets times in whole seconds: the
    // input's is set the same way as the output's.
    fs::last_write_time(FEin, fs::last_write_time(FEin));
    AusgabenDesLaufs.Ausgabedateien.clear();
  }
  static std::vector<uint8_t> Frames(const tf::THeaderBits& h, int laenge, int anzahl) {
    return tf::TBytes().Frames(h, static_cast<size_t>(laenge), anzahl).Get();
  }
  // Writes the output, as the conversion leaves it with the mark of
  // `herkunft`, and dates it `abstand` after the input.
  void Ausgabe(const std::vector<uint8_t>& bytes, std::chrono::milliseconds abstand,
               const std::string& herkunft) {
    testhelpers::WriteBytes(FAus, bytes);
    ASSERT_TRUE(UebertrageTags(FEin, FAus, herkunft).Geschrieben);
    fs::last_write_time(FAus, fs::last_write_time(FEin) + abstand);
  }
  void Ausgabe(const std::vector<uint8_t>& bytes, std::chrono::milliseconds abstand) {
    Ausgabe(bytes, abstand, HerkunftVon(FEin));
  }
  bool Fertig() const { return AusgabeFertig(FEin, FAus, 128, 44100); }

  testhelpers::TTempFolder FOrdner{"sondrel-fortsetzen"};
  std::string FEin;
  std::string FAus;
};

TEST_F(Fortsetzung, KeepsOnlyACompleteOutputAtTheTargetNotOlderThanItsInput) {
  using std::chrono::seconds;
  const auto ganz = Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, 20);
  auto kurz = ganz;
  kurz.resize(kurz.size() - 100);  // the last frame cut, as a full disk leaves it
  const struct {
    const char* was;
    std::vector<uint8_t> bytes;
    seconds abstand;
    bool fertig;
  } faelle[] = {
      {"complete, written after its input", ganz, seconds(2), true},
      {"complete, written with its input", ganz, seconds(0), true},
      {"complete, but older than its input", ganz, seconds(-2), false},
      {"its last frame cut", kurz, seconds(2), false},
      {"other rates", Frames(tf::Mpeg2Layer3_64k_24000(), tf::kLen64k24000, 20), seconds(2), false},
      {"no audio", std::vector<uint8_t>(2000, 0), seconds(2), false},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.was);
    Ausgabe(fall.bytes, fall.abstand);
    EXPECT_EQ(Fertig(), fall.fertig);
    EXPECT_EQ(AusgabeVermutlichFertig(FEin, FAus), fall.abstand.count() >= 0);
  }
  fs::remove(FAus);
  EXPECT_FALSE(Fertig());
  EXPECT_FALSE(AusgabeVermutlichFertig(FEin, FAus));
  fs::create_directory(FAus);
  EXPECT_FALSE(AusgabeVermutlichFertig(FEin, FAus));
}

// A complete output newer than its input is kept only when it carries the
// mark of the input as it is now: not one made from the recording that
// stood there before (of another size, or of the same size), nor one that
// carries no mark (an earlier version's, or one whose tags another program
// rewrote).
TEST_F(Fortsetzung, KeepsOnlyAnOutputMadeFromTheInputAsItIsNow) {
  using std::chrono::milliseconds;
  const auto ganz = Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, 20);
  const auto vorher = testhelpers::ReadBytes(FEin);
  auto gleichGross = vorher;
  gleichGross[gleichGross.size() / 2] ^= 0x01;
  auto laenger = vorher;
  laenger.push_back(0);
  const struct {
    const char* was;
    std::string herkunft;          // the output's mark
    std::vector<uint8_t> eingabe;  // the input when the output is looked at
    bool fertig;
  } faelle[] = {
      {"made from this input", HerkunftVon(FEin), vorher, true},
      {"no mark", "", vorher, false},
      {"the input since replaced, of another size", HerkunftVon(FEin), laenger, false},
      {"the input since replaced, of the same size", HerkunftVon(FEin), gleichGross, false},
      {"a mark of another input", "1:3840:0123456789abcdef", vorher, false},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.was);
    testhelpers::WriteBytes(FEin, vorher);
    Ausgabe(ganz, milliseconds(0), fall.herkunft);
    // The replacement keeps the old time, as cp -p and rsync -a do.
    const auto zeit = fs::last_write_time(FEin) - std::chrono::seconds(1);
    testhelpers::WriteBytes(FEin, fall.eingabe);
    fs::last_write_time(FEin, zeit);
    EXPECT_EQ(Fertig(), fall.fertig);
  }
}

// A kept output is not converted again and counts as this run's: a second
// input whose output is the same file is not kept on its strength.
TEST_F(Fortsetzung, AKeptOutputIsNotConvertedAgainAndBelongsToOneInput) {
  Ausgabe(Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, 20), std::chrono::seconds(2));
  Inordner = FOrdner.File("nirgends/");
  Konvertierungsprogramm = FOrdner.File(platform::kEncoderFileName);
  const std::string marke = FOrdner.File("encoder-lief");
  testhelpers::WriteEncoder(Konvertierungsprogramm,
                            "touch \"" + testhelpers::ScriptPath(marke) + "\"\nexit 1\n");
  TEndeSignal ende;
  TAuftrag auftrag;
  auftrag.Indatei = FEin;
  auftrag.Outdatei = FAus;
  auftrag.Bitrate = 128;
  auftrag.Samplerate = 44100;
  TThreadParams erste(auftrag, ende);
  EXPECT_EQ(KonvertiereFallsNoetig(erste), 0);
  EXPECT_EQ(erste.ErrorCode, 0);
  EXPECT_FALSE(fs::exists(marke));
  TThreadParams zweite(auftrag, ende);
  EXPECT_EQ(KonvertiereFallsNoetig(zweite), 1);  // the encoder's exit status
  EXPECT_TRUE(fs::exists(marke));
}

// A kept copy is logged as it was when it was made: what of its source's
// tags the tag step could not carry (here a frame running past the end of
// its tag), and nothing for a source whose tags it carried whole.
TEST_F(Fortsetzung, AKeptCopyTellsWhatTheTagStepTold) {
  using rillwerk::frametest::Hex;
  using rillwerk::frametest::Raw;
  using rillwerk::frametest::operator+;
  const auto audio = Frames(tf::Mpeg2Layer3_64k_24000(), tf::kLen64k24000, 20);
  const auto titel = Raw("TIT2") + Hex("00 00 00 06 00 00 00") + Raw("Titel");
  const auto kaputt = Raw("TPE1") + Hex("00 00 00 C8 00 00 00") + Raw("Band");  // claims 200 bytes
  auto tag = [](const std::vector<uint8_t>& rahmen) {
    return Raw("ID3") + Hex("03 00 00 00 00 00") + std::vector<uint8_t>{uint8_t(rahmen.size())} +
           rahmen;
  };
  Inordner = FOrdner.Folder() + "nirgends/";
  TEndeSignal ende;
  TAuftrag auftrag;
  auftrag.Indatei = FEin;
  auftrag.Outdatei = FAus;
  auftrag.Bitrate = 128;
  auftrag.Samplerate = 44100;
  const std::string kopie = FOrdner.File("kopie.mp3");
  for (const auto& quelle : {tag(titel + kaputt) + audio, tag(titel) + audio}) {
    AusgabenDesLaufs.Ausgabedateien.clear();
    testhelpers::WriteBytes(FEin, quelle);
    testhelpers::WriteBytes(kopie, Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, 20));
    const TTagErgebnis gemacht = UebertrageTags(FEin, kopie, HerkunftVon(FEin));
    ASSERT_TRUE(gemacht.Geschrieben);
    Ausgabe(testhelpers::ReadBytes(kopie), std::chrono::seconds(2));
    TThreadParams behalten(auftrag, ende);
    EXPECT_EQ(KonvertiereFallsNoetig(behalten), 0);
    ASSERT_TRUE(behalten.Behalten);
    EXPECT_EQ(behalten.Hinweis, gemacht.Hinweis);
  }
  EXPECT_EQ(UebertrageTags(FEin, kopie, "").Hinweis, "");
  testhelpers::WriteBytes(FEin, tag(titel + kaputt) + audio);
  EXPECT_EQ(
      UebertrageTags(FEin, kopie, "").Hinweis,
      "Die Tags der Datei \"" + FEin + "\" konnten nicht vollständig übernommen werden: TPE1!");
}

}  // namespace
}  // namespace sondrel

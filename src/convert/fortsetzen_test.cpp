#include "convert/fortsetzen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "helpers/files.h"
#include "helpers/mpeg_frames.h"
#include "helpers/temp_folder.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

namespace fs = std::filesystem;
namespace tf = rillwerk::testframes;

class FortsetzenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ein_ = ordner_.File("ein.mp3");
    aus_ = ordner_.File("aus.mp3");
    testhelpers::WriteBytes(ein_, Frames(tf::Mpeg2Layer3_64k_24000(), tf::kLen64k24000, 20));
    AusgabenDesLaufs.Dateien.clear();
  }
  static std::vector<uint8_t> Frames(const tf::THeaderBits& h, int laenge, int anzahl) {
    return tf::TBytes().Frames(h, static_cast<size_t>(laenge), anzahl).Get();
  }
  // Writes the output and dates it `abstand` after the input.
  void Ausgabe(const std::vector<uint8_t>& bytes, std::chrono::milliseconds abstand) {
    testhelpers::WriteBytes(aus_, bytes);
    fs::last_write_time(aus_, fs::last_write_time(ein_) + abstand);
  }
  bool Fertig() const { return AusgabeFertig(ein_, aus_, 128, 44100); }

  testhelpers::TTempFolder ordner_{"sondrel-fortsetzen"};
  std::string ein_;
  std::string aus_;
};

TEST_F(FortsetzenTest, KeepsOnlyACompleteOutputAtTheTargetNotOlderThanItsInput) {
  using std::chrono::milliseconds;
  const auto ganz = Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, 20);
  auto kurz = ganz;
  kurz.resize(kurz.size() - 100);  // the last frame cut, as a full disk leaves it
  const struct {
    const char* was;
    std::vector<uint8_t> bytes;
    milliseconds abstand;
    bool fertig;
  } faelle[] = {
      {"complete, written after its input", ganz, milliseconds(10), true},
      {"complete, written with its input", ganz, milliseconds(0), true},
      {"complete, but older than its input", ganz, milliseconds(-10), false},
      {"its last frame cut", kurz, milliseconds(10), false},
      {"other rates", Frames(tf::Mpeg2Layer3_64k_24000(), tf::kLen64k24000, 20), milliseconds(10),
       false},
      {"no audio", std::vector<uint8_t>(2000, 0), milliseconds(10), false},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.was);
    Ausgabe(fall.bytes, fall.abstand);
    EXPECT_EQ(Fertig(), fall.fertig);
    EXPECT_EQ(AusgabeVermutlichFertig(ein_, aus_), fall.abstand.count() >= 0);
  }
  fs::remove(aus_);
  EXPECT_FALSE(Fertig());
  EXPECT_FALSE(AusgabeVermutlichFertig(ein_, aus_));
  fs::create_directory(aus_);
  EXPECT_FALSE(AusgabeVermutlichFertig(ein_, aus_));
}

// A kept output is not converted again and counts as this run's: a second
// input whose output is the same file is not kept on its strength.
TEST_F(FortsetzenTest, AKeptOutputIsNotConvertedAgainAndBelongsToOneInput) {
  Ausgabe(Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, 20), std::chrono::milliseconds(10));
  Inordner = ordner_.Folder() + "nirgends/";
  Konvertierungsprogramm = ordner_.File("ffmpeg");
  const std::string marke = ordner_.File("encoder-lief");
  testhelpers::WriteScript(Konvertierungsprogramm, "touch \"" + marke + "\"\nexit 1\n");
  TEndeSignal ende;
  TAuftrag auftrag;
  auftrag.Indatei = ein_;
  auftrag.Outdatei = aus_;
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

}  // namespace
}  // namespace sondrel

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "convert/groesse.h"
#include "inventory/dateien.h"
#include "helpers/files.h"
#include "helpers/mpeg_frames.h"
#include "helpers/temp_folder.h"
#include "platform/stdin_feed.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

namespace fs = std::filesystem;
namespace tf = rillwerk::testframes;

int64_t Wenig(const std::string&) { return 1000; }
int64_t Unbekannt(const std::string&) { return -1; }
// Room before the encoder runs, none left once it has ended.
std::atomic<int> platzAbfragen{0};
int64_t VollGeschrieben(const std::string&) { return platzAbfragen++ < 2 ? 1 << 30 : 0; }

// Runs the batch over real records with a stand-in encoder, the keyboard
// being a pipe with prepared answers.
class BatchTest : public ::testing::Test {
 protected:
  // One record, counted and logged as failed, and no output left behind.
  static void ExpectFailedWithoutOutput(const std::string& name) {
    EXPECT_EQ(AnzFehler, 1);
    EXPECT_EQ(AnzBearbeitet, 0);
    EXPECT_FALSE(fs::exists(Outordner + name));
    ASSERT_EQ(LogListe->size(), 1u);
    EXPECT_EQ(LogListe->at(0), "Die Datei \"" + Inordner + name + "\" konnte nicht bearbeitet werden!");
  }

  void SetUp() override {
    wurzel_ = ordner_.Path();
    Inordner = wurzel_ + "/in/";
    Outordner = wurzel_ + "/out/";
    fs::create_directories(Inordner + "A");
    Konvertierungsprogramm = wurzel_ + "/ffmpeg";
    Encoder("cp \"$2\" \"${10}\"\n");
    LogListe = std::make_unique<std::vector<std::string>>();
    AnzBearbeitet = 0;
    AnzFehler = 0;
    Abbruch = false;
  }
  void TearDown() override {
    SetzeFreierSpeicherAbfrage(vorher_);
    tasten_.reset();
    LogListe.reset();
  }
  void Encoder(const std::string& body) {
    testhelpers::WriteScript(Konvertierungsprogramm, body);
  }
  void Tasten(const std::string& tasten) {
    tasten_.reset();
    tasten_ = std::make_unique<platform::TStdinFeed>(tasten);
    ASSERT_TRUE(tasten_->Ok());
  }
  std::string Mp3(const std::string& name) {
    const auto bytes = tf::TBytes().Frames(tf::Mpeg1Layer3_128k_48000(), tf::kLen128k48000, 10).Get();
    testhelpers::WriteBytes(Inordner + name, bytes);
    return Inordner + name;
  }
  // Converts the records of `namen` to 128/44100 and returns the console text.
  std::string Lauf(TDateien& d, const std::vector<std::string>& namen) {
    for (const auto& n : namen) d.Add(std::make_unique<TDatei>(Mp3(n), Inordner, Outordner));
    TCounterRec ziel;
    ziel.Bitrate = 128;
    ziel.Samplerate = 44100;
    ::testing::internal::CaptureStdout();
    d.StarteBearbeitung(ziel);
    return ::testing::internal::GetCapturedStdout();
  }

  testhelpers::TTempFolder ordner_{"sondrel-batch"};
  std::string wurzel_;
  std::unique_ptr<platform::TStdinFeed> tasten_;
  TFreierSpeicherAbfrage vorher_ = SetzeFreierSpeicherAbfrage(nullptr);
};

TEST_F(BatchTest, ConvertsAndCounts) {
  SetzeFreierSpeicherAbfrage(vorher_);
  Tasten("");
  TDateien d;
  const std::string text = Lauf(d, {"A/eins.mp3", "A/zwei.mp3"});
  EXPECT_EQ(AnzBearbeitet, 2);
  EXPECT_EQ(AnzFehler, 0);
  EXPECT_EQ(d.Count(), 0);
  EXPECT_TRUE(fs::exists(Outordner + "A/eins.mp3"));
  EXPECT_TRUE(fs::exists(Outordner + "A/zwei.mp3"));
  EXPECT_NE(text.find("1 (100%)..."), std::string::npos);
  EXPECT_NE(text.find("2 (100%)..."), std::string::npos);
  EXPECT_TRUE(LogListe->empty()) << LogListe->at(0);
}

TEST_F(BatchTest, TooLittleSpaceAnsweredNo) {
  SetzeFreierSpeicherAbfrage(&Wenig);
  Tasten("n\r");
  TDateien d;
  const std::string text = Lauf(d, {"A/eins.mp3"});
  EXPECT_NE(text.find("Zu wenig Speicherplatz auf Laufwerk "), std::string::npos) << text;
  EXPECT_NE(text.find(" (1.000 Bytes)!\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Soll die Bearbeitung trotzdem fortgesetzt werden, (J/N): "), std::string::npos);
  EXPECT_TRUE(Abbruch);
  EXPECT_EQ(d.Count(), 1);  // kept
  EXPECT_EQ(AnzBearbeitet, 0);
  EXPECT_FALSE(fs::exists(Outordner + "A/eins.mp3"));
}

TEST_F(BatchTest, TooLittleSpaceAnsweredYesOrEscapeGoesOn) {
  for (const std::string antwort : {"j\r", ""}) {  // end of input reads as Escape
    SetzeFreierSpeicherAbfrage(&Unbekannt);
    Tasten(antwort);
    AnzBearbeitet = 0;
    TDateien d;
    d.SetStatusmeldung("Bearbeite 1 Datei (128 Bit/44100 Sample): ");
    const std::string text = Lauf(d, {"A/eins.mp3"});
    EXPECT_NE(text.find(" (-1 Bytes)!"), std::string::npos) << text;
    EXPECT_NE(text.find("Bearbeite 1 Datei (128 Bit/44100 Sample): "), std::string::npos);
    EXPECT_FALSE(Abbruch);
    EXPECT_EQ(AnzBearbeitet, 1) << antwort;
    EXPECT_TRUE(fs::exists(Outordner + "A/eins.mp3"));
    fs::remove(Outordner + "A/eins.mp3");
  }
}

TEST_F(BatchTest, FailuresAreCountedLoggedAndLeaveNoFile) {
  SetzeFreierSpeicherAbfrage(vorher_);
  Tasten("");
  // Writes half a file, then fails.
  Encoder("printf half > \"${10}\"\nexit 1\n");
  TDateien d;
  Lauf(d, {"A/eins.mp3"});
  ExpectFailedWithoutOutput("A/eins.mp3");
}

TEST_F(BatchTest, MissingEncoderAndVanishedInput) {
  SetzeFreierSpeicherAbfrage(vorher_);
  Tasten("");
  TDateien d;
  d.Add(std::make_unique<TDatei>(Mp3("A/weg.mp3"), Inordner, Outordner));
  fs::remove(Inordner + "A/weg.mp3");
  fs::remove(Konvertierungsprogramm);
  Lauf(d, {"A/da.mp3"});
  EXPECT_EQ(AnzFehler, 2);
  EXPECT_EQ(AnzBearbeitet, 0);
  ASSERT_EQ(LogListe->size(), 2u);
  EXPECT_EQ(LogListe->at(0), "Die Datei \"" + Inordner + "A/weg.mp3\" konnte nicht bearbeitet werden!");
  EXPECT_EQ(LogListe->at(1), "Die Datei \"" + Inordner + "A/da.mp3\" konnte nicht bearbeitet werden!");
}

TEST_F(BatchTest, OutputFolderThatCannotBeMadeCountsOnce) {
  SetzeFreierSpeicherAbfrage(vorher_);
  Tasten("");
  std::ofstream(wurzel_ + "/out") << "a file where the output folder should be";
  TDateien d;
  Lauf(d, {"A/eins.mp3"});
  EXPECT_EQ(AnzFehler, 1);
  EXPECT_EQ(AnzBearbeitet, 0);
  ASSERT_EQ(LogListe->size(), 1u);
  EXPECT_EQ(LogListe->at(0), "Der Ordner \"" + Outordner + "A/\" konnte nicht angelegt werden!");
}

TEST_F(BatchTest, NeverWritesIntoTheInputTree) {
  SetzeFreierSpeicherAbfrage(vorher_);
  Tasten("");
  // Input folder inside the output folder: in/in/A/x.mp3 would go to
  // in/A/x.mp3, another input file.
  Outordner = wurzel_ + "/";
  Encoder("printf converted > \"${10}\"\n");
  fs::create_directories(Inordner + "in/A");
  const std::string andere = Mp3("A/x.mp3");
  const auto vorher = fs::file_size(andere);
  TDateien d;
  const std::string text = Lauf(d, {"in/A/x.mp3"});
  EXPECT_EQ(AnzFehler, 1);
  EXPECT_EQ(AnzBearbeitet, 0);
  EXPECT_EQ(fs::file_size(andere), vorher);
  EXPECT_EQ(LogListe->size(), 1u);
}

TEST_F(BatchTest, NeverWritesThroughALinkOntoTheInput) {
  SetzeFreierSpeicherAbfrage(vorher_);
  Tasten("");
  Encoder("printf converted > \"${10}\"\n");
  const std::string eingabe = Mp3("A/eins.mp3");
  const auto vorher = fs::file_size(eingabe);
  fs::create_directories(Outordner + "A");
  fs::create_symlink(eingabe, Outordner + "A/eins.mp3");
  TDateien d;
  d.Add(std::make_unique<TDatei>(eingabe, Inordner, Outordner));
  Lauf(d, {});
  EXPECT_EQ(AnzFehler, 1);
  EXPECT_EQ(fs::file_size(eingabe), vorher);
}

// ffmpeg ends with 0 also when the disk filled up under it and its file
// stayed short.
TEST_F(BatchTest, DiskFilledByTheEncoderCountsAsFailed) {
  platzAbfragen = 0;
  SetzeFreierSpeicherAbfrage(&VollGeschrieben);
  Tasten("");
  Encoder("head -c 100 \"$2\" > \"${10}\"\n");
  TDateien d;
  Lauf(d, {"A/eins.mp3"});
  ExpectFailedWithoutOutput("A/eins.mp3");
}

}  // namespace
}  // namespace sondrel

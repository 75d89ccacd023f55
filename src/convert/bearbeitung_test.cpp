#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <stdexcept>
#include <thread>

#include "console/konsole.h"
#include "convert/bearbeitung.h"
#include "convert/fortsetzen.h"
#include "convert/groesse.h"
#include "convert/temporaer.h"
#include "helpers/encoder_standin.h"
#include "helpers/environment.h"
#include "helpers/files.h"
#include "helpers/mpeg_frames.h"
#include "helpers/stdin_feed.h"
#include "helpers/stdout_capture.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"
#include "platform/conventions.h"
#include "platform/folders.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

namespace fs = std::filesystem;
namespace tf = rillwerk::testframes;
using testhelpers::Native;

int64_t Wenig(const std::string&) { return 1000; }
int64_t Unbekannt(const std::string&) { return -1; }
// Room for three 1000-byte inputs beside the reserve, not for four.
int64_t DreiPassen(const std::string&) { return 16384 + 3000 + 500; }

// Workers that stand in for conversions whose end a test decides.
std::atomic<bool> freigabe{false};
constexpr int kWartendeMax = 8;
std::atomic<int> platzNummer{0};
std::atomic<int> wartende{0};
std::atomic<TThreadParams*> wartend[kWartendeMax];
std::atomic<int> fertige{0};
// Ends once the test lets it.
int32_t WartetAufFreigabe(TThreadParams& p) {
  wartend[platzNummer++] = &p;
  ++wartende;
  while (!freigabe) std::this_thread::yield();
  return 0;
}
// A "langsam" file runs until the run is cancelled and is then stopped, as
// an encoder told "q"; any other ends at once.
int32_t LangsamBisZumAbbruch(TThreadParams& p) {
  if (p.Indatei.find("langsam") == std::string::npos) {
    ++fertige;
    return 0;
  }
  while (!Abbruch) std::this_thread::yield();
  p.StoppVerlangt = true;
  p.ErrorCode = ECANCELED;
  return 0;
}
// A "langsam" file runs until the test lets it end; any other ends at once,
// a "kaputt" one as a failed encoder.
int32_t LangsamBisZurFreigabe(TThreadParams& p) {
  if (p.Indatei.find("langsam") != std::string::npos)
    while (!freigabe) std::this_thread::yield();
  return p.Indatei.find("kaputt") != std::string::npos ? 1 : 0;
}
// Room for the first three files; the fourth finds none, once two have ended.
std::atomic<int> abfragen{0};
int64_t VollBeimVierten(const std::string&) {
  if (++abfragen < 4) return 1 << 30;
  while (fertige < 2) std::this_thread::yield();
  return 0;
}

constexpr char kStatus[] = "Bearbeite 2 Dateien (128 Bits/44100 Sample): ";

// Runs the batch over real files with a stand-in encoder, the keyboard
// being a pipe with prepared answers.
class Bearbeitung : public ::testing::Test {
 protected:
  // The names in `ordner` that are temporaries of the encoder.
  static std::vector<std::string> Temporaere(const std::string& ordner) {
    std::vector<std::string> gefunden;
    for (const auto& e : fs::directory_iterator(ordner))
      if (IstTemporaerName(e.path().filename().string())) gefunden.push_back(e.path().string());
    return gefunden;
  }

  // One file, counted and logged as failed, and no output left behind.
  static void ExpectFailedWithoutOutput(const std::string& name) {
    EXPECT_EQ(AnzFehler, 1);
    EXPECT_EQ(AnzBearbeitet, 0);
    EXPECT_FALSE(fs::exists(Outordner + name));
    ASSERT_EQ(LogListe->size(), 1u);
    EXPECT_EQ(LogListe->at(0),
              "Die Datei \"" + Inordner + Native(name) + "\" konnte nicht bearbeitet werden!");
  }

  void SetUp() override {
    Inordner = FOrdner.File("in/");
    Outordner = FOrdner.File("out/");
    fs::create_directories(Inordner + "A");
    Konvertierungsprogramm = FOrdner.File(platform::kEncoderFileName);
    Encoder("cp \"$IN\" \"$OUT\"\n");
    BeginneLauf();
    Gleichzeitig = 1;
  }
  void TearDown() override {
    Fortsetzen = false;
    SetzeFreierSpeicherAbfrage(FVorher);
    FTasten.reset();
    LogListe.reset();
  }
  // A stand-in encoder; it finds its input behind -i ($IN) and its output
  // before the last argument ($OUT).
  void Encoder(const std::string& body) {
    testhelpers::WriteEncoder(Konvertierungsprogramm,
                              "for a do [ \"$p\" = -i ] && IN=$a; OUT=$p; p=$a; done\n" + body);
  }
  void Tasten(const std::string& tasten) {
    FTasten.reset();
    FTasten = std::make_unique<testhelpers::TStdinFeed>(tasten);
    ASSERT_TRUE(FTasten->Ok());
  }
  std::string Mp3(const std::string& name) {
    const auto bytes =
        tf::TBytes().Frames(tf::Mpeg1Layer3_128k_48000(), tf::kLen128k48000, 10).Get();
    testhelpers::WriteBytes(Inordner + Native(name), bytes);
    return Inordner + Native(name);
  }
  // The conversion of the input `name` to 128/44100 (the file is not made).
  static TAuftrag Auftrag(const std::string& name) {
    TAuftrag a;
    a.Indatei = Inordner + Native(name);
    a.Outdatei = Outordner + Native(name);
    a.Bitrate = 128;
    a.Samplerate = 44100;
    return a;
  }
  std::vector<TAuftrag> Auftraege(const std::vector<std::string>& namen) {
    std::vector<TAuftrag> auftraege;
    for (const auto& n : namen) {
      Mp3(n);
      auftraege.push_back(Auftrag(n));
    }
    return auftraege;
  }
  // Runs `auftraege` as one group and returns the console text.
  std::string Lauf(std::vector<TAuftrag> auftraege, const TStapelNaht& naht = TStapelNaht(),
                   TKonvertierer konvertiere = KonvertiereDatei) {
    TWarteschlange schlange(std::move(auftraege), Gleichzeitig, konvertiere);
    testhelpers::CaptureStdout();
    try {
      StarteBearbeitung(schlange, 0, schlange.Anzahl(), kStatus, naht);
    } catch (...) {
      testhelpers::CapturedStdout();
      throw;
    }
    return testhelpers::CapturedStdout();
  }
  std::string LaufMit(const std::vector<std::string>& namen) { return Lauf(Auftraege(namen)); }
  // Runs the queue as groups of `groessen` conversions, one batch after the
  // other, as the run does; after a cancel what the others completed is
  // counted. Returns the console text.
  static std::string LaufGruppen(TWarteschlange& schlange, const std::vector<int32_t>& groessen,
                                 const TStapelNaht& naht = TStapelNaht()) {
    testhelpers::CaptureStdout();
    int32_t erster = 0;
    bool weiter = true;
    for (int32_t n : groessen) {
      if (weiter) {
        Schreibe(std::string("\r\n") + kStatus);
        weiter = StarteBearbeitung(schlange, erster, n, kStatus, naht);
      } else {
        MeldeErledigte(schlange, erster, n);
      }
      erster += n;
    }
    return testhelpers::CapturedStdout();
  }

  testhelpers::TTempFolder FOrdner{"sondrel-batch"};
  std::unique_ptr<testhelpers::TStdinFeed> FTasten;
  TFreierSpeicherAbfrage FVorher = SetzeFreierSpeicherAbfrage(nullptr);
};

TEST_F(Bearbeitung, ConvertsAndCounts) {
  SetzeFreierSpeicherAbfrage(FVorher);
  Tasten("");
  const std::string text = LaufMit({"A/eins.mp3", "A/zwei.mp3"});
  EXPECT_EQ(AnzBearbeitet, 2);
  EXPECT_EQ(AnzFehler, 0);
  EXPECT_TRUE(fs::exists(Outordner + "A/eins.mp3"));
  EXPECT_TRUE(fs::exists(Outordner + "A/zwei.mp3"));
  EXPECT_NE(text.find("1 (100%)..."), std::string::npos);
  EXPECT_NE(text.find("2 (100%)..."), std::string::npos);
  EXPECT_TRUE(LogListe->empty()) << LogListe->at(0);
}

TEST_F(Bearbeitung, TooLittleSpaceAnsweredNo) {
  SetzeFreierSpeicherAbfrage(&Wenig);
  Tasten("n\r");
  const std::string text = LaufMit({"A/eins.mp3"});
  EXPECT_NE(text.find("Zu wenig Speicherplatz auf Laufwerk "), std::string::npos) << text;
  EXPECT_NE(text.find(" (1.000 Bytes)!\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Soll die Bearbeitung trotzdem fortgesetzt werden, (J/N): "),
            std::string::npos);
  EXPECT_TRUE(Abbruch);
  EXPECT_EQ(AnzBearbeitet, 0);
  EXPECT_FALSE(fs::exists(Outordner + "A/eins.mp3"));
}

TEST_F(Bearbeitung, TooLittleSpaceAnsweredYesOrEscapeGoesOn) {
  for (const std::string antwort : {"j\r", ""}) {  // end of input reads as Escape
    SetzeFreierSpeicherAbfrage(&Unbekannt);
    Tasten(antwort);
    AnzBearbeitet = 0;
    const std::string text = LaufMit({"A/eins.mp3"});
    EXPECT_NE(text.find(" (-1 Bytes)!"), std::string::npos) << text;
    // The status line again, and the figure behind it.
    EXPECT_NE(text.find(std::string("\r\n") + kStatus + "1 (0%)..."), std::string::npos) << text;
    EXPECT_FALSE(Abbruch);
    EXPECT_EQ(AnzBearbeitet, 1) << antwort;
    EXPECT_TRUE(fs::exists(Outordner + "A/eins.mp3"));
    fs::remove(Outordner + "A/eins.mp3");
  }
}

// With -F an output written after its input is likely kept and asks for no
// room; one older than its input is converted again and does.
TEST_F(Bearbeitung, WithResumeOnlyAConversionAsksForRoom) {
  struct TFall {
    const char* was;
    fs::file_time_type::duration ausgabeSpaeter;
    bool frage;
  };
  const TFall faelle[] = {
      {"an output written after its input", std::chrono::hours(1), false},
      {"an output older than its input", -std::chrono::hours(1), true},
  };
  Fortsetzen = true;
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.was);
    BeginneLauf();
    SetzeFreierSpeicherAbfrage(&Wenig);
    Tasten("n\r");
    std::vector<TAuftrag> auftraege = Auftraege({"A/eins.mp3"});
    fs::create_directories(Outordner + "A");
    // Removed first: mingw's copy_file does not overwrite.
    fs::remove(Outordner + Native("A/eins.mp3"));
    fs::copy_file(Inordner + Native("A/eins.mp3"), Outordner + Native("A/eins.mp3"));
    fs::last_write_time(Outordner + Native("A/eins.mp3"),
                        fs::last_write_time(Inordner + Native("A/eins.mp3")) + fall.ausgabeSpaeter);
    const std::string text = Lauf(std::move(auftraege), TStapelNaht(), KonvertiereFallsNoetig);
    EXPECT_EQ(text.find("Zu wenig Speicherplatz") != std::string::npos, fall.frage) << text;
    EXPECT_EQ(Abbruch, fall.frage);
  }
}

// A batch called after a cancel starts nothing.
TEST_F(Bearbeitung, StartsNothingAfterACancel) {
  SetzeFreierSpeicherAbfrage(FVorher);
  Tasten("");
  Abbruch = true;
  TWarteschlange schlange(Auftraege({"A/eins.mp3"}), Gleichzeitig);
  testhelpers::CaptureStdout();
  const bool weiter = StarteBearbeitung(schlange, 0, schlange.Anzahl(), kStatus, TStapelNaht());
  testhelpers::CapturedStdout();
  EXPECT_FALSE(weiter);
  EXPECT_EQ(schlange.Stand(0), TWarteschlange::TStand::Wartet);
  EXPECT_FALSE(fs::exists(Outordner + "A/eins.mp3"));
  EXPECT_EQ(AnzBearbeitet, 0);
}

TEST_F(Bearbeitung, FailuresAreCountedLoggedAndLeaveNoFile) {
  SetzeFreierSpeicherAbfrage(FVorher);
  Tasten("");
  // Writes half a file, then fails.
  Encoder("printf half > \"$OUT\"\nexit 1\n");
  LaufMit({"A/eins.mp3"});
  ExpectFailedWithoutOutput("A/eins.mp3");
}

TEST_F(Bearbeitung, MissingEncoderAndVanishedInput) {
  SetzeFreierSpeicherAbfrage(FVorher);
  Tasten("");
  auto auftraege = Auftraege({"A/weg.mp3", "A/da.mp3"});
  fs::remove(Inordner + "A/weg.mp3");
  fs::remove(Konvertierungsprogramm);
  Lauf(auftraege);
  EXPECT_EQ(AnzFehler, 2);
  EXPECT_EQ(AnzBearbeitet, 0);
  ASSERT_EQ(LogListe->size(), 2u);
  EXPECT_EQ(LogListe->at(0),
            "Die Datei \"" + Inordner + Native("A/weg.mp3") + "\" konnte nicht bearbeitet werden!");
  EXPECT_EQ(LogListe->at(1),
            "Die Datei \"" + Inordner + Native("A/da.mp3") + "\" konnte nicht bearbeitet werden!");
}

TEST_F(Bearbeitung, OutputFolderThatCannotBeMadeCountsOnce) {
  SetzeFreierSpeicherAbfrage(FVorher);
  Tasten("");
  std::ofstream(FOrdner.File("out")) << "a file where the output folder should be";
  LaufMit({"A/eins.mp3"});
  EXPECT_EQ(AnzFehler, 1);
  EXPECT_EQ(AnzBearbeitet, 0);
  ASSERT_EQ(LogListe->size(), 1u);
  EXPECT_EQ(LogListe->at(0),
            "Der Ordner \"" + Outordner + Native("A/") + "\" konnte nicht angelegt werden!");
}

// Input folder inside the output folder: in/in/A/x.mp3 would go to
// in/A/x.mp3, another input file. The encoder copies the stream, so the
// output would be complete: only the input tree's check stands in the way.
TEST_F(Bearbeitung, NeverWritesIntoTheInputTree) {
  SetzeFreierSpeicherAbfrage(FVorher);
  Tasten("");
  Outordner = FOrdner.Folder();
  fs::create_directories(Inordner + "in/A");
  const std::string andere = Mp3("A/x.mp3");
  const auto vorher = testhelpers::ReadBytes(andere);
  LaufMit({"in/A/x.mp3"});
  EXPECT_EQ(AnzFehler, 1);
  EXPECT_EQ(AnzBearbeitet, 0);
  EXPECT_EQ(testhelpers::ReadBytes(andere), vorher);
  ASSERT_EQ(LogListe->size(), 1u);
  EXPECT_EQ(LogListe->at(0), "Die Datei \"" + Inordner + Native("in/A/x.mp3") +
                                 "\" würde in den Inordner geschrieben werden!");
  EXPECT_TRUE(Temporaere(Inordner + "A").empty());
}

TEST_F(Bearbeitung, NeverWritesThroughALinkOntoTheInput) {
  if (testhelpers::kUnderWindows) GTEST_SKIP() << "wine makes no symbolic links";
  SetzeFreierSpeicherAbfrage(FVorher);
  Tasten("");
  Encoder("printf converted > \"$OUT\"\n");
  const std::string eingabe = Mp3("A/eins.mp3");
  const auto vorher = fs::file_size(eingabe);
  fs::create_directories(Outordner + "A");
  fs::create_symlink(eingabe, Outordner + "A/eins.mp3");
  Lauf(std::vector<TAuftrag>{Auftrag("A/eins.mp3")});
  EXPECT_EQ(AnzFehler, 1);
  EXPECT_EQ(fs::file_size(eingabe), vorher);
}

// A conversion succeeded when the encoder ended with 0 and left a complete
// stream: what it wrote on its error output (tag values and paths among it)
// and its estimate of the duration decide nothing.
TEST_F(Bearbeitung, OutputIsJudgedByExitStatusAndStreamAlone) {
  const struct {
    const char* was;
    const char* encoder;
    bool gut;
  } faelle[] = {
      {"complete, error text echoed from a tag",
       "cp \"$IN\" \"$OUT\"\necho '    title           : No space left on device' >&2\n"
       "echo 'Input #0, mp3, from '\\''/I/O error.mp3'\\'':' >&2\n",
       true},
      {"complete, shorter than the encoder's estimate",
       "cp \"$IN\" \"$OUT\"\nprintf '  Duration: 00:00:20.00, start\\r\\n' >&2\n"
       "printf 'size=  10kB time=00:00:05.00 bitrate\\r\\n' >&2\n",
       true},
      {"last frame cut short, exit 0, not a word", "head -c 3000 \"$IN\" > \"$OUT\"\n", false},
      {"no audio at all, exit 0", "printf converted > \"$OUT\"\n", false},
      // What ffmpeg leaves when it has nothing to encode: its Info frame.
      {"an Info frame alone, exit 0",
       "{ printf '\\377\\373\\224\\000'; head -c 32 /dev/zero; printf 'Info\\000\\000\\000\\017';"
       " head -c 340 /dev/zero; } > \"$OUT\"\n",
       false},
      {"complete, exit 1", "cp \"$IN\" \"$OUT\"\nexit 1\n", false},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.was);
    SetzeFreierSpeicherAbfrage(FVorher);
    Tasten("");
    Encoder(fall.encoder);
    AnzFehler = 0;
    AnzBearbeitet = 0;
    LogListe->clear();
    LaufMit({"A/eins.mp3"});
    if (fall.gut) {
      EXPECT_EQ(AnzBearbeitet, 1);
      EXPECT_TRUE(LogListe->empty());
      EXPECT_TRUE(fs::exists(Outordner + "A/eins.mp3"));
      fs::remove(Outordner + "A/eins.mp3");
    } else {
      ExpectFailedWithoutOutput("A/eins.mp3");
    }
    EXPECT_TRUE(Temporaere(Outordner + "A").empty());
  }
}

// The encoder writes to a hidden temporary of a short name, made for it
// before it starts, that becomes the output only on success.
TEST_F(Bearbeitung, OutputAppearsOnlyWhenComplete) {
  SetzeFreierSpeicherAbfrage(FVorher);
  Tasten("");
  Encoder(
      "case \"$OUT\" in \"${OUT%/*}\"/.sondrel-????????????????.tmp) ;; *) exit 3;; esac\n"
      "test -f \"$OUT\" && test ! -s \"$OUT\" || exit 4\n"
      "test -e \"${OUT%/*}/eins.mp3\" && exit 5\n"
      "test \"${OUT%/*}/\" = \"$AUSGABE\" || exit 6\n"
      "cp \"$IN\" \"$OUT\"\n");
  {
    testhelpers::TScopedEnvironment umgebung;
    // As the encoder sees it (under wine the Linux path of an existing folder).
    umgebung.Set("AUSGABE", testhelpers::ScriptPath(FOrdner.Folder()) + "out/A/");
    LaufMit({"A/eins.mp3"});
  }
  EXPECT_EQ(AnzBearbeitet, 1);
  EXPECT_TRUE(LogListe->empty()) << LogListe->at(0);
  EXPECT_TRUE(fs::exists(Outordner + "A/eins.mp3"));
  EXPECT_TRUE(Temporaere(Outordner + "A").empty());
}

// An output name that leads to a file this run wrote for another input (on
// a case-blind folder: a name differing only in letter case; here a hard
// link the encoder makes) is not replaced: the file fails with its line.
TEST_F(Bearbeitung, AnOutputOfThisRunIsNeverReplaced) {
  SetzeFreierSpeicherAbfrage(FVorher);
  Tasten("");
  Encoder(
      "case \"$IN\" in */y.mp3) ln \"${OUT%/*}/x.mp3\" \"${OUT%/*}/y.mp3\";; esac\n"
      "cp \"$IN\" \"$OUT\"\n");
  LaufMit({"A/x.mp3", "A/y.mp3"});
  EXPECT_EQ(AnzBearbeitet, 1);
  EXPECT_EQ(AnzFehler, 1);
  ASSERT_EQ(LogListe->size(), 1u);
  EXPECT_EQ(LogListe->at(0), "Die Datei \"" + Inordner + Native("A/y.mp3") +
                                 "\" würde die Ausgabe einer anderen Datei ersetzen!");
  // y.mp3 is still the second name of x.mp3, not a file of its own.
  EXPECT_TRUE(platform::SameFile(Outordner + Native("A/x.mp3"), Outordner + Native("A/y.mp3")));
  for (const auto& e : fs::directory_iterator(Outordner + "A"))
    EXPECT_FALSE(IstTemporaerName(e.path().filename().string()));
}

// Several at once: the same outputs, counters and log (in file order,
// whatever order they end in) as one at a time; a failing and a slow encoder
// stop nobody else.
TEST_F(Bearbeitung, SeveralAtOnceCountAndLogInFileOrder) {
  SetzeFreierSpeicherAbfrage(FVorher);
  Encoder(
      "case \"$IN\" in\n"
      "  *langsam*) sleep 1; cp \"$IN\" \"$OUT\";;\n"
      "  *kaputt*) printf half > \"$OUT\"; exit 1;;\n"
      "  *) cp \"$IN\" \"$OUT\";;\n"
      "esac\n");
  const std::vector<std::string> namen = {"A/1langsam.mp3", "A/2kaputt.mp3", "A/3.mp3",
                                          "A/4.mp3",        "A/5kaputt.mp3", "A/6.mp3"};
  std::vector<std::string> logs[2];
  int32_t bearbeitet[2];
  int32_t fehler[2];
  const int32_t gleichzeitig[2] = {1, 4};
  for (int lauf = 0; lauf < 2; ++lauf) {
    Gleichzeitig = gleichzeitig[lauf];
    Tasten("");
    AnzBearbeitet = 0;
    AnzFehler = 0;
    LogListe->clear();
    fs::remove_all(Outordner);
    const std::string text = LaufMit(namen);
    bearbeitet[lauf] = AnzBearbeitet;
    fehler[lauf] = AnzFehler;
    logs[lauf] = *LogListe;
    if (lauf == 1) {
      EXPECT_NE(text.find("6 (100%)..."), std::string::npos) << text;
    }
    EXPECT_TRUE(fs::exists(Outordner + "A/1langsam.mp3"));
    EXPECT_FALSE(fs::exists(Outordner + "A/2kaputt.mp3"));
    EXPECT_TRUE(fs::exists(Outordner + "A/6.mp3"));
    for (const auto& e : fs::directory_iterator(Outordner + "A"))
      EXPECT_FALSE(IstTemporaerName(e.path().filename().string()));
  }
  EXPECT_EQ(bearbeitet[0], 4);
  EXPECT_EQ(fehler[0], 2);
  EXPECT_EQ(bearbeitet[1], bearbeitet[0]);
  EXPECT_EQ(fehler[1], fehler[0]);
  EXPECT_EQ(logs[1], logs[0]);
  ASSERT_EQ(logs[0].size(), 2u);
  EXPECT_NE(logs[0][0].find("2kaputt"), std::string::npos);
}

// Inputs being converted hold their size back from the free space, whatever
// group they belong to: with room for three, the fourth asks.
TEST_F(Bearbeitung, DiskQuestionCountsTheRunningConversions) {
  SetzeFreierSpeicherAbfrage(&DreiPassen);
  Encoder("sleep 1\ncp \"$IN\" \"$OUT\"\n");
  Gleichzeitig = 4;
  Tasten("n\r");
  std::vector<TAuftrag> auftraege;
  for (const char* n : {"A/1.mp3", "A/2.mp3", "B/3.mp3", "B/4.mp3"}) {
    fs::create_directories(fs::path(Inordner + n).parent_path());
    Mp3(n);
    fs::resize_file(Inordner + n, 1000);
    auftraege.push_back(Auftrag(n));
  }
  TWarteschlange schlange(std::move(auftraege), Gleichzeitig);
  const std::string text = LaufGruppen(schlange, {2, 2});
  EXPECT_NE(text.find("Zu wenig Speicherplatz"), std::string::npos) << text;
  EXPECT_TRUE(Abbruch);
  // The three running were stopped and left nothing; nothing was counted.
  EXPECT_EQ(AnzBearbeitet, 0);
  EXPECT_EQ(AnzFehler, 0);
  EXPECT_EQ(schlange.Stand(3), TWarteschlange::TStand::Wartet);
  for (const char* ordner : {"A", "B"}) {
    if (fs::exists(Outordner + ordner)) {
      EXPECT_TRUE(fs::is_empty(Outordner + ordner));
    }
  }
}

// The last running worker ends right after the loop took in the ended ones
// and before it looks whether anything still runs: the loop must still come
// to its end instead of going round for ever.
TEST_F(Bearbeitung, LoopEndsWhenTheLastWorkerEndsRightAfterTheReap) {
  SetzeFreierSpeicherAbfrage(FVorher);
  const struct {
    int32_t gleichzeitig;
    std::vector<std::string> namen;
  } faelle[] = {{1, {"A/1.mp3"}}, {3, {"A/1.mp3", "A/2.mp3", "A/3.mp3"}}};
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.gleichzeitig);
    Gleichzeitig = fall.gleichzeitig;
    Tasten("");
    AnzBearbeitet = 0;
    freigabe = false;
    platzNummer = 0;
    wartende = 0;
    const int n = static_cast<int>(fall.namen.size());
    int runden = 0;
    TStapelNaht naht;
    naht.NachErnte = [&] {
      if (++runden > 1000) throw std::runtime_error("the loop goes round without an end");
      if (freigabe) return;
      // Once every file has started, all end here, within the window.
      while (wartende < n) std::this_thread::yield();
      freigabe = true;
      for (int i = 0; i < n; ++i)
        while (wartend[i].load()->Laeuft) std::this_thread::yield();
    };
    EXPECT_NO_THROW(Lauf(Auftraege(fall.namen), naht, WartetAufFreigabe));
    EXPECT_EQ(AnzBearbeitet, n);
  }
}

// A cancel with several conversions running: the files that had completed
// behind a still-running earlier one are counted; the stopped one is not.
TEST_F(Bearbeitung, CancelCountsWhatCompletedBeforeIt) {
  abfragen = 0;
  fertige = 0;
  SetzeFreierSpeicherAbfrage(&VollBeimVierten);
  Gleichzeitig = 3;
  Tasten("n\r");
  const std::string text = Lauf(Auftraege({"A/1langsam.mp3", "A/2.mp3", "A/3.mp3", "A/4.mp3"}),
                                TStapelNaht(), LangsamBisZumAbbruch);
  EXPECT_NE(text.find("Zu wenig Speicherplatz"), std::string::npos) << text;
  EXPECT_TRUE(Abbruch);
  EXPECT_EQ(AnzBearbeitet, 2);
  EXPECT_EQ(AnzFehler, 0);
  EXPECT_TRUE(LogListe->empty());
}

// One queue across groups: while the first group's slow file runs, the
// second group's files are converted; that group's figure then stands at
// its end at once. Counters and log as one at a time, in file order.
TEST_F(Bearbeitung, GroupsShareOneQueue) {
  SetzeFreierSpeicherAbfrage(FVorher);
  Tasten("");
  Gleichzeitig = 3;
  freigabe = false;
  TWarteschlange schlange(Auftraege({"A/1langsam.mp3", "B/2.mp3", "B/3kaputt.mp3", "B/4.mp3"}),
                          Gleichzeitig, LangsamBisZurFreigabe);
  bool nebenherGelaufen = false;
  TStapelNaht naht;
  naht.NachErnte = [&] {
    using S = TWarteschlange::TStand;
    // Still in the first group: the second group's files end meanwhile.
    if (schlange.Stand(1) == S::Fertig && schlange.Stand(2) == S::Fertig &&
        schlange.Stand(3) == S::Fertig) {
      nebenherGelaufen = true;
      freigabe = true;
    }
  };
  const std::string text = LaufGruppen(schlange, {1, 3}, naht);
  EXPECT_TRUE(nebenherGelaufen);
  EXPECT_EQ(AnzBearbeitet, 3);
  EXPECT_EQ(AnzFehler, 1);
  ASSERT_EQ(LogListe->size(), 1u);
  EXPECT_NE(LogListe->at(0).find("3kaputt"), std::string::npos);
  // The second group's batch found every file done: no figure below 100 %.
  const std::string zweite = text.substr(text.rfind(kStatus));
  EXPECT_EQ(zweite.find("(0%)"), std::string::npos) << zweite;
  EXPECT_NE(zweite.find("3 (100%)..."), std::string::npos) << zweite;
}

// With several at once the figure is the number of the first file that is
// not finished and that file's own percent: the files finishing behind it
// do not move it; once it ends it goes on to the next unfinished one.
TEST_F(Bearbeitung, FigureShowsTheFirstUnfinishedFile) {
  SetzeFreierSpeicherAbfrage(FVorher);
  Tasten("");
  Gleichzeitig = 3;
  freigabe = false;
  TWarteschlange schlange(Auftraege({"A/1langsam.mp3", "A/2.mp3", "A/3.mp3"}), Gleichzeitig,
                          LangsamBisZurFreigabe);
  TStapelNaht naht;
  naht.NachErnte = [&] {
    using S = TWarteschlange::TStand;
    if (schlange.Stand(1) == S::Fertig && schlange.Stand(2) == S::Fertig) freigabe = true;
  };
  const std::string text = LaufGruppen(schlange, {3}, naht);
  std::vector<std::string> zahlen;
  const std::regex figur(R"((\d+) \((\d+)%\)\.\.\.)");
  for (std::sregex_iterator m(text.begin(), text.end(), figur), ende; m != ende; ++m)
    zahlen.push_back((*m)[1].str() + " " + (*m)[2].str());
  ASSERT_GE(zahlen.size(), 3u) << text;
  const std::vector<std::string> schluss(zahlen.end() - 3, zahlen.end());
  EXPECT_EQ(schluss, (std::vector<std::string>{"1 100", "2 100", "3 100"})) << text;
  for (size_t i = 0; i + 3 < zahlen.size(); ++i) EXPECT_EQ(zahlen[i], "1 0") << text;
}

}  // namespace
}  // namespace sondrel

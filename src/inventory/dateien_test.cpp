/*
 * Runs the inventory on small MP3 files built from generated frames: the fixture writes them below
 * a temporary input folder, TDatei probes them into records, and TDateien counts and filters those
 * records. The input and output folders and the log are state of the whole run, so SetUp points
 * them at the test's own folder before anything is probed. Cases that concern the statistics alone
 * feed keys straight into the counter. The folder level is checked on plain path strings without
 * touching the disk.
 */
#include "inventory/dateien.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "helpers/files.h"
#include "helpers/mpeg_frames.h"
#include "helpers/temp_folder.h"
#include "inventory/durchsuche.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

namespace fs = std::filesystem;
namespace tf = rillwerk::testframes;

class Inventar : public ::testing::Test {
 protected:
  void SetUp() override {
    FWurzel = FOrdner.Path();
    Inordner = FWurzel + testhelpers::Native("/in/");
    Outordner = FWurzel + testhelpers::Native("/out/");
    fs::create_directories(Inordner);
    LogListe = std::make_unique<std::vector<std::string>>();
  }
  void TearDown() override { LogListe.reset(); }
  // A file of ten frames of the given kind; returns its path.
  std::string Mp3(const std::string& name, const tf::THeaderBits& h, int laenge) {
    const std::string pfad = Inordner + name;
    // The name may hold subfolders, as "Pop/A/" does, and they must exist before the file can be
    // written.
    fs::create_directories(fs::path(pfad).parent_path());
    const auto bytes = tf::TBytes().Frames(h, static_cast<size_t>(laenge), 10).Get();
    testhelpers::WriteBytes(pfad, bytes);
    return pfad;
  }
  testhelpers::TTempFolder FOrdner{"sondrel-inventar"};
  std::string FWurzel;
};

// The output path is the output folder plus whatever follows the input folder in the file's path,
// so subfolders, the blank and the upper-case ending come through unchanged.
TEST_F(Inventar, RecordTakesRatesAndOutputPath) {
  const std::string pfad =
      Mp3("Pop/A/Lied Eins.MP3", tf::Mpeg1Layer3_128k_48000(), tf::kLen128k48000);
  TDatei d(pfad, Inordner, Outordner);
  ASSERT_TRUE(d.Valid());
  EXPECT_EQ(d.Bitrate(), 128);
  EXPECT_EQ(d.Samplerate(), 48000);
  EXPECT_EQ(d.BitSampleString(), "128 48000");
  EXPECT_EQ(d.Indatei(), pfad);
  EXPECT_EQ(d.Outdatei(), Outordner + "Pop/A/Lied Eins.MP3");
}

TEST_F(Inventar, ProbeStartsBehindAnId3v2Tag) {
  // The tag body holds frames of another kind that must not be taken.
  const auto koerper = tf::TBytes().Frames(tf::Mpeg2Layer3_64k_24000(), tf::kLen64k24000, 5).Get();
  const auto audio = tf::TBytes().Frames(tf::Mpeg1Layer3_128k_48000(), tf::kLen128k48000, 10).Get();
  const size_t n = koerper.size();
  // The explicit length keeps the two zero bytes, at which a plain C string would end.
  std::string bytes = std::string("ID3\x03\x00\x00", 6);
  // An ID3v2 size holds seven bits per byte, highest first: a body of 960 bytes would be written
  // as 0, 0, 7, 64, since 7 * 128 + 64 = 960.
  for (int shift : {21, 14, 7, 0}) bytes += static_cast<char>((n >> shift) & 0x7F);
  bytes.append(koerper.begin(), koerper.end());
  bytes.append(audio.begin(), audio.end());
  // The unnamed stream is destroyed at the end of the statement, which closes the file before the
  // probe reads it.
  std::ofstream(Inordner + "tag.mp3", std::ios::binary) << bytes;
  TDatei d(Inordner + "tag.mp3", Inordner, Outordner);
  ASSERT_TRUE(d.Valid());
  EXPECT_EQ(d.BitSampleString(), "128 48000");
}

// The constructor clears the record after a failed probe, while GetData called on its own sets the
// fields after a successful probe and so keeps the old ones otherwise.
TEST_F(Inventar, FailedProbe) {
  std::ofstream(Inordner + "kein.mp3") << "no audio in here";
  TDatei leer(Inordner + "kein.mp3", Inordner, Outordner);
  EXPECT_FALSE(leer.Valid());
  EXPECT_EQ(leer.BitSampleString(), "");
  EXPECT_EQ(leer.Indatei(), "");
  EXPECT_EQ(leer.Bitrate(), 0);

  // A second probe that fails leaves what the record holds.
  TDatei d(Mp3("gut.mp3", tf::Mpeg2Layer3_64k_24000(), tf::kLen64k24000), Inordner, Outordner);
  ASSERT_TRUE(d.Valid());
  EXPECT_FALSE(d.GetData(Inordner + "kein.mp3", Inordner, Outordner));
  EXPECT_FALSE(d.GetData(Inordner + "fehlt.mp3", Inordner, Outordner));
  EXPECT_TRUE(d.Valid());
  EXPECT_EQ(d.BitSampleString(), "64 24000");
  EXPECT_FALSE(TDatei().Valid());
}

TEST_F(Inventar, ClearBestBitSampleFilesKeepsTheOthersInOrder) {
  TDateien dateien;
  const auto a = Mp3("a.mp3", tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100);
  const auto b = Mp3("b.mp3", tf::Mpeg1Layer3_128k_48000(), tf::kLen128k48000);
  const auto c = Mp3("c.mp3", tf::Mpeg2Layer3_64k_24000(), tf::kLen64k24000);
  // Adding the same path again makes a further record, so "128 44100" reaches a count of 3 against
  // 1 for each of the others.
  for (const auto& p : {a, b, a, c, a})
    dateien.Add(std::make_unique<TDatei>(p, Inordner, Outordner));
  dateien.ClearBestBitSampleFiles();
  ASSERT_EQ(dateien.Count(), 2);
  EXPECT_EQ(dateien.Items(0).Indatei(), b);
  EXPECT_EQ(dateien.Items(1).Indatei(), c);
  // The counter still names the target the removed records had.
  EXPECT_EQ(dateien.Counter().GetBestBitSample().BitSampleString, "128 44100");
}

TEST_F(Inventar, ClearBestBitSampleFilesEmptiesAConformingGroup) {
  TDateien dateien;
  const auto a = Mp3("a.mp3", tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100);
  dateien.Add(std::make_unique<TDatei>(a, Inordner, Outordner));
  dateien.Add(std::make_unique<TDatei>(a, Inordner, Outordner));
  dateien.ClearBestBitSampleFiles();
  EXPECT_EQ(dateien.Count(), 0);
  EXPECT_TRUE(dateien.Counter().List().empty());

  // Here the list is empty from the start and just the counter holds a key; the call still clears
  // it, because it looks at the list after the removal, whether or not anything was removed.
  TDateien leer;
  leer.Counter().Add("1 2");
  leer.ClearBestBitSampleFiles();
  EXPECT_TRUE(leer.Counter().List().empty());
}

// The target keeps the most common combination's sample rate and count,
// its bit rate one the encoder makes; an empty group has none.
TEST_F(Inventar, ZielIsTheMostCommonCombinationAtARateTheEncoderMakes) {
  TDateien dateien;
  // "107 44100" wins with 2 against 1, and its bit rate then becomes 112. The count stays 2 and
  // does not rise to 3, as the entry already at 112 is not merged in.
  for (const char* key : {"107 44100", "112 44100", "107 44100"}) dateien.Counter().Add(key);
  const TCounterRec ziel = dateien.Ziel();
  EXPECT_EQ(ziel.BitSampleString, "112 44100");
  EXPECT_EQ(ziel.Bitrate, 112);
  EXPECT_EQ(ziel.Samplerate, 44100);
  EXPECT_EQ(ziel.Count, 2);
  EXPECT_EQ(TDateien().Ziel().BitSampleString, "");
  EXPECT_EQ(TDateien().Ziel().Bitrate, 0);
}

// The base itself is level 1 and each folder below it adds one. Doubled delimiters add nothing,
// and a name ending in .mp3 counts as a folder like any other.
TEST(Pfadebene, LevelBelowBase) {
  struct Fall {
    const char* pfad;
    int32_t ebene;
  } const faelle[] = {
      {"/m/in/", 1},       {"/m/in/A/", 2},     {"/m/in/A/B/", 3},
      {"/m/in/A/B/C/", 4}, {"/m/in/x.mp3/", 2}, {"/m/in//A//", 2},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(Pfadebene(testhelpers::Native("/m/in/"), testhelpers::Native(f.pfad)), f.ebene)
        << f.pfad;
  }
  // The base is cut by its length and not compared.
  EXPECT_EQ(Pfadebene(testhelpers::Native("/m/in/"), testhelpers::Native("/x/yz/A/B/")), 3);
}

}  // namespace
}  // namespace sondrel

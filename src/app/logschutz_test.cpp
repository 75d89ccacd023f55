/*
 * Puts a table of log paths to LogdateiVerbot and compares the message it gives, or "" where the
 * log is allowed. Each case sets the run state and makes its files and links on disk itself, since
 * the answer depends on resolved links, file identity and content as well as on the path. All
 * cases share one folder tree, so the loop removes what earlier cases left and resets both folders
 * before it sets up the next.
 */
#include "app/logschutz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tuple>

#include "helpers/files.h"
#include "helpers/mpeg_frames.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

namespace fs = std::filesystem;
using testhelpers::Native;

// OrtVerbot puts the name "Logdatei" into its messages, so these texts hold for the log only, not
// for the report.
constexpr char kImInordner[] = "Die Logdatei darf nicht im Inordner gespeichert werden!";
constexpr char kMp3Datei[] = "Die Logdatei darf keine MP3-Datei sein!";

// in/ with in/Buch/a.mp3 and in/notiz.txt, out/, and anderswo/ beside them;
// the run state's folders and log path are given back afterwards.
class Logschutz : public ::testing::Test {
 protected:
  void SetUp() override {
    FVorher = {Inordner, Outordner, Logdatei};
    FIn = FOrdner.File("in/");
    fs::create_directories(FIn + "Buch");
    fs::create_directories(FOrdner.File("out"));
    fs::create_directories(FOrdner.File("anderswo"));
    namespace tf = rillwerk::testframes;
    // Real audio frames, because a file outside the output folder is judged by reading it, not by
    // its name.
    FMp3 = tf::TBytes().Frames(tf::Mpeg1Layer3_128k_48000(), tf::kLen128k48000, 10).Get();
    testhelpers::WriteBytes(FIn + Native("Buch/a.mp3"), FMp3);
    testhelpers::WriteText(FIn + "notiz.txt", "the user's notes");
    Inordner = FIn;
    Outordner = FOrdner.File("out/");
  }
  // Assigns in the same order in which SetUp stored the three values.
  void TearDown() override { std::tie(Inordner, Outordner, Logdatei) = FVorher; }

  std::string Pfad(const std::string& name) const { return FOrdner.File(name); }

  testhelpers::TTempFolder FOrdner{"sondrel-logschutz"};
  std::string FIn;
  std::vector<uint8_t> FMp3;
  std::tuple<std::string, std::string, std::string> FVorher;
};

struct TFall {
  const char* was;
  bool links;                    // makes symbolic links (not under wine)
  std::function<void()> setzen;  // sets Logdatei (and Inordner) and makes what it needs
  const char* verbot;
};

// The log is never saved over a file of the input tree, however its path
// reaches there, nor over someone's audio.
TEST_F(Logschutz, WhereTheLogMayNotGo) {
  const TFall faelle[] = {
      {"a file of the input folder", false, [&] { Logdatei = FIn + "lauf.log"; }, kImInordner},
      {"a link in the input folder leading out of it (a run without errors removes the log)", true,
       [&] {
         // The link itself lies in the input folder though its target does not; the folder of the
         // unresolved path has to be checked too.
         Logdatei = FIn + "lauf.log";
         fs::create_symlink(Pfad("anderswo/ziel.log"), Logdatei);
       },
       kImInordner},
      {"a link elsewhere leading into the input folder, given through a folder link", true,
       [&] {
         // Input folder and link target reach the same place by different paths, so they match
         // only once links are resolved or folders compared by identity.
         fs::create_directory_symlink(FIn, Pfad("zum-in"));
         Inordner = Pfad("zum-in/");
         Logdatei = Pfad("anderswo/lauf.log");
         fs::create_symlink(FIn + "notiz.txt", Logdatei);
       },
       kImInordner},
      {"another name of an input file", false,
       [&] {
         // No link to resolve here: both paths stay outside the input folder, and only the search
         // of the tree for the file's identity finds it.
         Logdatei = Pfad("anderswo/lauf.log");
         fs::create_hard_link(FIn + "notiz.txt", Logdatei);
       },
       kImInordner},
      {"an MP3 file elsewhere", false,
       [&] {
         // The name ends in .log and the folder is neither input nor output, so the content alone
         // decides.
         Logdatei = Pfad("anderswo/lauf.log");
         testhelpers::WriteBytes(Logdatei, FMp3);
       },
       kMp3Datei},
      {"an output's name below the output folder", false,
       [&] { Logdatei = Pfad(Native("out/Buch/a.mp3")); }, kMp3Datei},
      {"a link in the output folder leading to an output's name there", true,
       [&] {
         // Nothing exists at the target, so there is no audio to read; the resolved name, ending
         // in .mp3 below the output folder, is what gets it refused.
         Logdatei = Pfad("out/lauf.log");
         fs::create_symlink(Pfad(Native("out/Buch/a.mp3")), Logdatei);
       },
       kMp3Datei},
      {"a link elsewhere leading to an output's name in the output folder", true,
       [&] {
         // Here the given path is outside the output folder, and only the resolved one lies in it.
         Logdatei = Pfad("anderswo/lauf.log");
         fs::create_symlink(Pfad(Native("out/Buch/a.mp3")), Logdatei);
       },
       kMp3Datei},
      {"an output's name, the output folder not made yet and given through a link", true,
       [&] {
         // The output folder is named through the link and the log directly. As neu-out does not
         // exist, there is no folder of its own to compare by identity, and the links in the
         // existing part of the path must be resolved.
         fs::create_directory_symlink(FOrdner.Folder(), Pfad("zur-basis"));
         Outordner = Pfad(Native("zur-basis/neu-out/"));
         Logdatei = Pfad(Native("neu-out/Buch/a.mp3"));
       },
       kMp3Datei},
      {"a log of its own elsewhere", false, [&] { Logdatei = Pfad("anderswo/lauf.log"); }, ""},
      {"a log of its own in the output folder", false, [&] { Logdatei = Pfad("out/lauf.log"); },
       ""},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.was);
    if (fall.links && testhelpers::kUnderWindows) continue;  // wine makes no symbolic links
    // Most of these names are missing before a given case, so the error is ignored. Left in place,
    // an old name would make the next create_symlink or create_hard_link throw.
    std::error_code egal;
    fs::remove(Pfad("anderswo/lauf.log"), egal);
    fs::remove(FIn + "lauf.log", egal);
    // Removing a symbolic link takes away the link, not the folder it leads to, so the input tree
    // stays for the later cases.
    fs::remove(Pfad("zum-in"), egal);
    fs::remove(Pfad("out/lauf.log"), egal);
    fs::remove(Pfad("zur-basis"), egal);
    // Some cases point these at links that are now gone. Logdatei needs no reset, as every case
    // sets it.
    Inordner = FIn;
    Outordner = Pfad("out/");
    fall.setzen();
    EXPECT_EQ(LogdateiVerbot(), fall.verbot);
  }
  // The notes were the target of a symbolic and a hard link; asking for permission and removing
  // those names must leave their content alone.
  EXPECT_EQ(testhelpers::ReadText(FIn + "notiz.txt"), "the user's notes");
}

}  // namespace
}  // namespace sondrel

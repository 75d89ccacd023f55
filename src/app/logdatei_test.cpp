#include "app/logdatei.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "helpers/environment.h"
#include "helpers/files.h"
#include "helpers/stdout_capture.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"
#include "platform/files.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

namespace fs = std::filesystem;

std::string Lies(const std::string& pfad) { return testhelpers::ReadText(pfad); }
void Schreib(const std::string& pfad, const std::string& inhalt) {
  testhelpers::WriteText(pfad, inhalt);
}
// Takes the write permission from the owner too, so that the save has to give it back before it
// can open the log.
void NurLesbar(const std::string& pfad) {
  fs::permissions(pfad, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// A fresh folder, the run state's log list, and the environment put back.
class Logspeicherung : public ::testing::Test {
 protected:
  void SetUp() override {
    FOrdner = FTemp.Folder();
    LogListe = std::make_unique<std::vector<std::string>>();
    Logdatei = FOrdner + "lauf.log";
  }
  // Only the list is dropped; Logdatei keeps its last value until the next SetUp sets it again.
  void TearDown() override { LogListe.reset(); }

  // Returns what the save printed and drops its result. The text starts with CR LF because
  // SpeichereLogdatei first writes an empty line.
  std::string Speichere() {
    testhelpers::CaptureStdout();
    SpeichereLogdatei();
    return testhelpers::CapturedStdout();
  }

  testhelpers::TTempFolder FTemp{"sondrel-log"};
  std::string FOrdner;
  testhelpers::TScopedEnvironment FUmgebung;
};

TEST_F(Logspeicherung, WritesEveryLineWithCrLfAndNoByteOrderMark) {
  *LogListe = {"Die Datei \"/m/Hörspiel.mp3\" konnte nicht identifiziert werden!",
               "Der Ordner \"/x/\" konnte nicht angelegt werden!",
               "Es wurde durch den Benutzer abgebrochen!"};
  EXPECT_EQ(Speichere(), "\r\nSpeichere Logdatei \"" + Logdatei + "\"...OK.\r\n");
  // The log holds the text as redirected output does (Windows: the ANSI code page).
  EXPECT_EQ(Lies(Logdatei),
            testhelpers::AsRedirected(
                "Die Datei \"/m/H\xc3\xb6rspiel.mp3\" konnte nicht identifiziert werden!\r\n"
                "Der Ordner \"/x/\" konnte nicht angelegt werden!\r\n"
                "Es wurde durch den Benutzer abgebrochen!\r\n"));
}

TEST_F(Logspeicherung, ReadOnlyOldLogIsReplacedAndTruncated) {
  // The old log is far longer than the new one: "eins" with CR LF covers 6 bytes, so without the
  // cut at the end 4994 old bytes would stay behind it.
  Schreib(Logdatei, std::string(5000, 'x'));
  platform::MakeWritable(Logdatei);
  NurLesbar(Logdatei);
  *LogListe = {"eins"};
  EXPECT_EQ(Speichere(), "\r\nSpeichere Logdatei \"" + Logdatei + "\"...OK.\r\n");
  EXPECT_EQ(Lies(Logdatei), "eins\r\n");
}

TEST_F(Logspeicherung, EmptyListDeletesOldLog) {
  Schreib(Logdatei, "alt\r\n");
  NurLesbar(Logdatei);
  EXPECT_EQ(Speichere(), "\r\nAlles OK!\r\n");
  EXPECT_FALSE(platform::FileExists(Logdatei));
  // The first save has deleted the log, so this one finds nothing at the path and must still end
  // well.
  EXPECT_EQ(Speichere(), "\r\nAlles OK!\r\n") << "no old log is no failure";
}

TEST_F(Logspeicherung, FailureIsReportedOnTheSameLine) {
  *LogListe = {"eins"};
  // Neither path is forbidden, so writing itself fails and no reason follows "Fehler!". The first
  // lies in a folder that does not exist and is not made, being outside the user's state; the
  // second is a folder itself.
  for (const std::string& ziel : {FOrdner + testhelpers::Native("fehlt/lauf.log"), FOrdner}) {
    Logdatei = ziel;
    EXPECT_EQ(Speichere(), "\r\nSpeichere Logdatei \"" + ziel + "\"...Fehler!\r\n");
  }
}

// The log path may come to name something else while the run goes on: a
// second name of an input file is neither written nor deleted.
TEST_F(Logspeicherung, SecondNameOfAnInputFileIsLeftAlone) {
  const std::string inordner = FOrdner + testhelpers::Native("in/");
  const std::string eingabe = inordner + testhelpers::Native("Buch/a.mp3");
  fs::create_directories(inordner + "Buch");
  Schreib(eingabe, "Eingabe");
  // The log's path lies beside in/, not below it, so only the file's identity gives it away. The
  // hard link raises the link count to 2, from which on the input tree is searched.
  fs::create_hard_link(eingabe, Logdatei);
  const std::string vorher = Inordner;
  Inordner = inordner;
  *LogListe = {"eins"};
  const std::string gesagt = Speichere();
  // With an empty list the save takes its deleting branch, which must spare a refused log as well;
  // the screen then says only "Alles OK!".
  LogListe->clear();
  const std::string leer = Speichere();
  Inordner = vorher;
  EXPECT_EQ(gesagt,
            "\r\nSpeichere Logdatei \"" + Logdatei +
                "\"...Fehler!\r\nDie Logdatei darf nicht im Inordner gespeichert werden!\r\n");
  EXPECT_EQ(leer, "\r\nAlles OK!\r\n");
  EXPECT_EQ(Lies(eingabe), "Eingabe");
  EXPECT_TRUE(platform::FileExists(Logdatei));
}

TEST_F(Logspeicherung, EditorOnlyForExistingFile) {
  EXPECT_FALSE(OeffneInEditor(FOrdner + "fehlt.log"));
  // A folder exists but is no file to show, so it is refused like a missing one.
  EXPECT_FALSE(OeffneInEditor(FOrdner));
}

TEST_F(Logspeicherung, XdgOpenGetsThePathAsOneArgument) {
  if (testhelpers::kUnderWindows)
    GTEST_SKIP() << "xdg-open is the Linux launcher; Windows opens the log in WordPad "
                    "(wine_e2e.py)";
  const std::string bin = FOrdner + "bin/";
  ASSERT_TRUE(platform::ForceDirectories(bin));
  // The script stands in for the launcher and writes each argument followed by a NUL. It fills a
  // temporary file and renames it, so that the wait below never sees a half-written record.
  Schreib(bin + "xdg-open",
          "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$REC.tmp\"; mv \"$REC.tmp\" \"$REC\"\n");
  fs::permissions(bin + "xdg-open", fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
  // The script's folder comes first, so that it is found before an installed xdg-open; the others
  // supply the `mv` it calls.
  FUmgebung.Set("PATH", bin + ":/usr/bin:/bin");
  FUmgebung.Set("DISPLAY", ":99");
  const std::string rec = FOrdner + "aufruf";
  FUmgebung.Set("REC", rec);
  // Spaces, quotes, `$HOME`, backticks and a semicolon would be split, expanded or run if the path
  // went through a shell unquoted.
  const std::string log = FOrdner + "Log \"mit\" $HOME; `x` 'y'.txt";
  Schreib(log, "eins\r\n");
  EXPECT_TRUE(OeffneInEditor(log));
  // The launcher is not waited for, so the record may come later: up to 200 waits of 25 ms, about
  // 5 seconds.
  for (int i = 0; i < 200 && !platform::FileExists(rec); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  // A single NUL at the very end proves one argument; a split path would have more of them.
  EXPECT_EQ(Lies(rec), log + std::string(1, '\0'));
}

}  // namespace
}  // namespace sondrel

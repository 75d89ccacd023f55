#include "convert/inordnerschutz.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"
#include "platform/folders.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

namespace fs = std::filesystem;
using testhelpers::Native;

// in/A/x.mp3 and in/B/y.mp3, and anderswo/ beside in/. The run state's
// input folder and walked folders are given back afterwards.
class Inordnerschutz : public ::testing::Test {
 protected:
  void SetUp() override {
    FVorher = Inordner;
    FIn = FOrdner.File("in/");
    for (const char* datei : {"A/x.mp3", "B/y.mp3"}) {
      fs::create_directories(fs::path(FIn + Native(datei)).parent_path());
      testhelpers::WriteText(FIn + Native(datei), datei);
    }
    fs::create_directories(FOrdner.File("anderswo"));
    BeginneLauf();
    Inordner = FIn;
  }
  void TearDown() override {
    Inordner = FVorher;
    Inordnerbaum.clear();
  }
  // The walk entered in/, in/A and in/B.
  void Gewandert() {
    for (const char* ordner : {"", "A/", "B/"}) {
      platform::TFileId id;
      ASSERT_TRUE(platform::GetFolderId(FIn + Native(ordner), id));
      Inordnerbaum.insert(id);
    }
  }
  std::string Pfad(const std::string& name) const { return FOrdner.File(name); }

  testhelpers::TTempFolder FOrdner{"sondrel-inordner"};
  std::string FIn;
  std::string FVorher;
};

// By its path the input folder holds every folder below it, also one that
// is not there yet, before the walk has told any folder of it.
TEST_F(Inordnerschutz, TheInputFolderByItsPath) {
  EXPECT_TRUE(LandetImInordner(FIn));
  EXPECT_TRUE(LandetImInordner(FIn + Native("A/")));
  EXPECT_TRUE(LandetImInordner(FIn + Native("neu/tief/")));
  EXPECT_FALSE(LandetImInordner(Pfad(Native("anderswo/"))));
  EXPECT_FALSE(LandetImInordner(FOrdner.Folder()));
  EXPECT_TRUE(IstDateiDesInordners(FIn + Native("B/y.mp3")));
  EXPECT_FALSE(IstDateiDesInordners(Pfad(Native("anderswo/y.mp3"))));
}

// The walk's folders hold, by identity, whatever path reaches them: a link
// to one, and a folder still to be made below such a link.
TEST_F(Inordnerschutz, TheWalksFoldersByIdentity) {
  if (testhelpers::kUnderWindows) GTEST_SKIP() << "wine makes no symbolic links";
  fs::create_directory_symlink(FIn + "B", Pfad("anderswo/zu-B"));
  const std::string verweis = Pfad(Native("anderswo/zu-B/"));
  const std::string darunter = Pfad(Native("anderswo/zu-B/CD2/"));
  EXPECT_FALSE(LandetImInordner(verweis)) << "not by the letters of its path";
  Gewandert();
  EXPECT_TRUE(LandetImInordner(verweis));
  EXPECT_TRUE(LandetImInordner(darunter));
  EXPECT_FALSE(LandetImInordner(Pfad(Native("anderswo/"))));
}

// A file elsewhere is a file of the input tree when it is another name
// (a hard link) of one, or a link to one.
TEST_F(Inordnerschutz, OtherNamesOfAnInputFile) {
  const std::string zweiterName = Pfad(Native("anderswo/zweiter.mp3"));
  fs::create_hard_link(FIn + Native("B/y.mp3"), zweiterName);
  testhelpers::WriteText(Pfad(Native("anderswo/eigen.mp3")), "B/y.mp3");
  EXPECT_TRUE(IstDateiDesInordners(zweiterName));
  EXPECT_FALSE(IstDateiDesInordners(Pfad(Native("anderswo/eigen.mp3"))));
  if (testhelpers::kUnderWindows) return;  // wine makes no symbolic links
  fs::create_symlink(FIn + Native("A/x.mp3"), Pfad("anderswo/verweis.mp3"));
  EXPECT_TRUE(IstDateiDesInordners(Pfad(Native("anderswo/verweis.mp3"))));
}

}  // namespace
}  // namespace sondrel

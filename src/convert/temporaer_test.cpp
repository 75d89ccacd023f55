#include "convert/temporaer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "id3/temp_file.h"

namespace sondrel {
namespace {

namespace fs = std::filesystem;

TEST(Temporaer, NamesThatAreTemporaries) {
  const struct {
    const char* name;
    bool temporaer;
  } faelle[] = {
      {".sondrel-0.tmp", true},           {".sondrel-123456789.tmp", true},
      {".sondrel-.tmp", false},           {".sondrel-1.tmp.mp3", false},
      {"x.sondrel-1.tmp", false},         {".sondrel-1a.tmp", false},
      {"sondrel-1.tmp", false},           {".sondrel-1.TMP", false},
      {".sondrel-1234567890.tmp", false}, {".x.mp3.sondrel-tmp.mp3", false},
  };
  for (const auto& f : faelle) EXPECT_EQ(IstTemporaerName(f.name), f.temporaer) << f.name;
}

// Conversions side by side, in this run or another, each get a name of their
// own; a leftover is passed by, and removed by the next EntferneReste, which
// leaves the held ones and everything else alone.
TEST(Temporaer, ExclusiveNamesAndLeftoversRemoved) {
  testhelpers::TTempFolder dir("sondrel-temp");
  const std::string ordner = dir.Folder();
  testhelpers::WriteText(ordner + ".sondrel-1.tmp", "left by a killed run");
  fs::create_directory(ordner + ".sondrel-3.tmp");
  testhelpers::WriteText(ordner + "eins.mp3", "an output");
  testhelpers::WriteText(ordner + ".sondrel-7.tmp.mp3", "not ours");

  TTemporaerDatei a, b, c;
  ASSERT_TRUE(a.LegeAn(ordner));
  ASSERT_TRUE(b.LegeAn(ordner));
  ASSERT_TRUE(c.LegeAn(ordner));
  EXPECT_EQ(a.Name(), ordner + ".sondrel-0.tmp");
  EXPECT_EQ(b.Name(), ordner + ".sondrel-2.tmp");
  EXPECT_EQ(c.Name(), ordner + ".sondrel-4.tmp");

  c.Freigeben();
  EntferneReste(ordner);
  EXPECT_TRUE(fs::exists(a.Name()));
  EXPECT_TRUE(fs::exists(b.Name()));
  EXPECT_FALSE(fs::exists(c.Name()));
  EXPECT_FALSE(fs::exists(ordner + ".sondrel-1.tmp"));
  EXPECT_TRUE(fs::is_directory(ordner + ".sondrel-3.tmp"));
  EXPECT_TRUE(fs::exists(ordner + "eins.mp3"));
  EXPECT_TRUE(fs::exists(ordner + ".sondrel-7.tmp.mp3"));

  // No folder: nothing to do, and none is made.
  EXPECT_NO_THROW(EntferneReste(ordner + testhelpers::Native("fehlt/")));
  EXPECT_FALSE(fs::exists(ordner + "fehlt"));
}

// A run killed during the tag step also left the new version the tag
// library was building of the temporary: it goes with the temporary, and
// only with one that no running conversion holds.
TEST(Temporaer, TagStepLeftoverGoesWithItsTemporary) {
  testhelpers::TTempFolder dir("sondrel-temp");
  const std::string ordner = dir.Folder();
  testhelpers::WriteText(ordner + ".sondrel-1.tmp", "left by a killed run");
  const std::string liegengeblieben =
      rillwerk::TagTempFileName(ordner, ordner + ".sondrel-1.tmp", rillwerk::kPartKind);
  testhelpers::WriteText(liegengeblieben, "half a new version");
  TTemporaerDatei laufend;
  ASSERT_TRUE(laufend.LegeAn(ordner));
  const std::string inArbeit =
      rillwerk::TagTempFileName(ordner, laufend.Name(), rillwerk::kPartKind);
  testhelpers::WriteText(inArbeit, "being built");
  EntferneReste(ordner);
  EXPECT_FALSE(fs::exists(ordner + ".sondrel-1.tmp"));
  EXPECT_FALSE(fs::exists(liegengeblieben));
  EXPECT_TRUE(fs::exists(laufend.Name()));
  EXPECT_TRUE(fs::exists(inArbeit));
}

TEST(Temporaer, NoFolderNoName) {
  testhelpers::TTempFolder dir("sondrel-temp");
  TTemporaerDatei t;
  EXPECT_FALSE(t.LegeAn(dir.File("fehlt/")));
  EXPECT_NE(t.ErrorCode(), 0);
}

}  // namespace
}  // namespace sondrel

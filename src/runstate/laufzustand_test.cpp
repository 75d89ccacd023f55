#include "runstate/laufzustand.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "helpers/files.h"
#include "helpers/temp_folder.h"

namespace sondrel {
namespace {

namespace fs = std::filesystem;

// An output of the run is known under any of its names while the name the
// run gave it still shows it; once another file has that name, the old
// output's identity means nothing (the file system may give it again).
TEST(AusgabenDesLaufs, AnOutputIsTheRunsWhileItsNameShowsIt) {
  testhelpers::TTempFolder dir("sondrel-ausgaben");
  const std::string x1 = dir.File("x1.mp3");
  const std::string x2 = dir.File("x2.mp3");
  const std::string neu = dir.File("neu");
  TAusgabenDesLaufs ausgaben;
  testhelpers::WriteText(x1, "from this run");
  EXPECT_FALSE(ausgaben.IstAusgabe(x1));
  ausgaben.Merke(x1);
  EXPECT_TRUE(ausgaben.IstAusgabe(x1));
  // The same file under a second name (as two names of one file on a
  // case-blind folder are).
  fs::create_hard_link(x1, x2);
  EXPECT_TRUE(ausgaben.IstAusgabe(x2));
  // Another run puts a file of its own in x1's place.
  testhelpers::WriteText(neu, "from another run");
  fs::rename(neu, x1);
  EXPECT_FALSE(ausgaben.IstAusgabe(x2));
  EXPECT_FALSE(ausgaben.IstAusgabe(x1));
  EXPECT_FALSE(ausgaben.IstAusgabe(dir.File("missing.mp3")));
}

}  // namespace
}  // namespace sondrel

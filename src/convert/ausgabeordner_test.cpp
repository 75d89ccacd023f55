/*
 * Builds a small output tree in a temporary folder, puts files into part of it, lets the guard's
 * scope close and compares what is left on disk and in the run's list.
 */
#include "convert/ausgabeordner.h"

#include <gtest/gtest.h>

#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

// What the run made and left empty goes, the newest first; what got a file,
// and what was there before, stays.
TEST(Ausgabeordner, DieLeerGebliebenenGehen) {
  testhelpers::TTempFolder wurzel("sondrel-ordner");
  const char d = platform::kPathDelimiter;
  const std::string out = platform::IncludeTrailingDelimiter(wurzel.Path()) + "out" + d;
  const std::string vorher = out + "Vorher" + d;
  // Made directly through the platform, so it bypasses the run's list and stands for a folder that
  // was there before.
  ASSERT_TRUE(platform::ForceDirectories(vorher));
  BeginneLauf();
  {
    TAusgabeordnerAufraeumer aufraeumer;
    for (const std::string& o : {vorher + "Neu" + d + "CD 1" + d, out + "Buch" + d + "CD 1" + d,
                                 out + "Buch" + d + "CD 2" + d, out + "Voll" + d})
      ASSERT_TRUE(LegeAusgabeordnerAn(o));
    testhelpers::WriteText(out + "Buch" + d + "CD 2" + d + "x.mp3", "x");
    testhelpers::WriteText(out + "Voll" + d + "y.mp3", "y");
  }
  EXPECT_TRUE(platform::FolderExists(vorher));
  // Neu was made only as the parent of CD 1; removing CD 1 first leaves it empty, so it can go
  // too.
  EXPECT_FALSE(platform::FolderExists(vorher + "Neu"));
  EXPECT_FALSE(platform::FolderExists(out + "Buch" + d + "CD 1"));
  EXPECT_TRUE(platform::FileExists(out + "Buch" + d + "CD 2" + d + "x.mp3"));
  EXPECT_TRUE(platform::FileExists(out + "Voll" + d + "y.mp3"));
  EXPECT_TRUE(AusgabenDesLaufs.Ordner.empty());
}

}  // namespace
}  // namespace sondrel

#include "convert/tag_schritt.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "id3/temp_file.h"

namespace sondrel {
namespace {

namespace fs = std::filesystem;

// A run killed during the tag step leaves the temporary output and the new
// version of it that the tag step was building; the next run removes both.
TEST(TagSchrittTest, RestEinesAbgebrochenenLaufsVerschwindet) {
  testhelpers::TTempFolder ordner;
  const std::string temporaer = ordner.File(".eins.mp3.sondrel-tmp.mp3");
  testhelpers::WriteBytes(temporaer, std::vector<uint8_t>(500, 'a'));
  const std::string neu = rillwerk::TagTempFileName(ordner.Folder(), temporaer, rillwerk::kPartKind);
  testhelpers::WriteBytes(neu, std::vector<uint8_t>(300, 'n'));
  testhelpers::WriteBytes(ordner.File("andere.mp3"), {1});
  EntferneReste(temporaer);
  EXPECT_FALSE(fs::exists(temporaer));
  EXPECT_FALSE(fs::exists(neu));
  EXPECT_TRUE(fs::exists(ordner.File("andere.mp3")));
  EntferneReste(temporaer);  // nothing there: nothing happens
}

}  // namespace
}  // namespace sondrel

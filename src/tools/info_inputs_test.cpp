#include "tools/info_inputs.h"

#include <gtest/gtest.h>

#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"

namespace sondrel {
namespace {

// The longest start of the argument that names a file is the file when a
// picture type follows it, so names with colons (a drive letter, "a:b.png")
// work; a type may be a number or a name, and the description runs to the end.
TEST(InfoInputs, PictureArgumentSplitsAtTheFileThatExists) {
  testhelpers::TTempFolder dir("sondrel-info-inputs");
  const std::string plain = dir.File("cover.png");
  testhelpers::WriteText(plain, "x");
  const std::string colon = dir.File("a:b.png");
  const bool colons = !testhelpers::kUnderWindows;  // no colon in a Windows file name
  if (colons) testhelpers::WriteText(colon, "x");
  const struct {
    std::string argument;
    bool ok;
    std::string file;
    int type;
    std::string description;
  } cases[] = {
      {plain, true, plain, 3, ""},
      {plain + ":back", true, plain, 4, ""},
      {plain + ":4:Rückseite: groß", true, plain, 4, "Rückseite: groß"},
      {plain + ":0:", true, plain, 0, ""},
      {plain + ":21", false, "", 0, ""},      // no such type
      {plain + ":hinten", false, "", 0, ""},  // nor a name of one
      {dir.File("fehlt.png"), false, "", 0, ""},
      {dir.File("fehlt.png:front"), false, "", 0, ""},
      {colon + ":front:x", colons, colon, 3, "x"},
  };
  for (const auto& c : cases) {
    TPictureInput picture;
    std::string why;
    ASSERT_EQ(c.ok, SplitPictureArgument(c.argument, picture, why)) << c.argument;
    if (!c.ok) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(picture.file, c.file) << c.argument;
    EXPECT_EQ(picture.type, c.type) << c.argument;
    EXPECT_EQ(picture.description, c.description) << c.argument;
  }
}

// One name a line, a CR before the LF dropped; with -0 each name ends in
// NUL and a CR is part of it. Empty names are skipped.
TEST(InfoInputs, FileListByLinesOrNulBytes) {
  testhelpers::TTempFolder dir("sondrel-info-inputs");
  TInfoOptions options;
  options.filesFrom = dir.File("liste.txt");
  testhelpers::WriteText(*options.filesFrom, "a.mp3\r\n\nb c.mp3\nd\r.mp3\r\nletzte.mp3");
  std::vector<std::string> paths{"vorher.mp3"};
  std::string why;
  ASSERT_TRUE(ReadFileList(options, paths, why)) << why;
  EXPECT_EQ(paths,
            (std::vector<std::string>{"vorher.mp3", "a.mp3", "b c.mp3", "d\r.mp3", "letzte.mp3"}));

  options.nulSeparated = true;
  const char nulSeparated[] = "a\n.mp3\0\0b.mp3\r\0";
  testhelpers::WriteText(*options.filesFrom, std::string(nulSeparated, sizeof nulSeparated - 1));
  paths.clear();
  ASSERT_TRUE(ReadFileList(options, paths, why)) << why;
  EXPECT_EQ(paths, (std::vector<std::string>{"a\n.mp3", "b.mp3\r"}));

  options.filesFrom = dir.File("fehlt.txt");
  EXPECT_FALSE(ReadFileList(options, paths, why));
  EXPECT_NE(why.find("--files-from"), std::string::npos) << why;
}

}  // namespace
}  // namespace sondrel

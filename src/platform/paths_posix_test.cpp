/*
 * Checks the text-only functions with fixed paths that need not exist, and the link-following ones
 * in a temporary folder. There a real folder, a link to it and a dangling link are made first, so
 * that each result shows which links were followed and which missing parts were kept as written.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "helpers/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(PathsPosix, PartsOfAPath) {
  EXPECT_EQ(ExtractFilePath("/musik/H\xC3\xB6rspiele/a.mp3"), "/musik/H\xC3\xB6rspiele/");
  EXPECT_EQ(ExtractFileName("/musik/H\xC3\xB6rspiele/a.mp3"), "a.mp3");
  EXPECT_EQ(ExtractFileName("a.mp3"), "a.mp3");
  // The only dot stands in the folder's name, so the file has no extension.
  EXPECT_EQ(ExtractFileExt("/x.y/sondrel"), "");
  EXPECT_EQ(ChangeFileExt("/x.y/sondrel", ".log"), "/x.y/sondrel.log");
  EXPECT_EQ(IncludeTrailingDelimiter("/x"), "/x/");
  EXPECT_EQ(IncludeTrailingDelimiter("/x/"), "/x/");
}

TEST(PathsPosix, FullPathIsLexicalAndKeepsLinks) {
  testhelpers::TTempFolder dir;
  fs::create_directory(dir.File("echt"));
  fs::create_directory_symlink(dir.File("echt"), dir.File("verweis"));
  EXPECT_EQ(FullPath("/a/b/../../c/./d"), "/c/d");
  EXPECT_EQ(FullPath("/a/b/.."), "/a/");  // a path ending in ".." names a folder
  EXPECT_EQ(FullPath("/.."), "/");
  EXPECT_EQ(FullPath(dir.File("verweis/../x")), dir.File("x"));  // ".." before the link is followed
  const std::string cwd = fs::current_path().string();
  // Neither "sub" nor the file has to exist, as ".." is taken off in the text.
  EXPECT_EQ(FullPath("sub/../f.mp3"), cwd + "/f.mp3");
}

TEST(PathsPosix, ResolvedFormsFollowLinksAndKeepWhatIsMissing) {
  testhelpers::TTempFolder dir;
  fs::create_directory(dir.File("echt"));
  fs::create_directory_symlink(dir.File("echt"), dir.File("verweis"));
  // "ziel.log" is never created, which leaves this link dangling.
  fs::create_symlink(dir.File("echt/ziel.log"), dir.File("haengt"));
  // The temporary folder may itself lie behind a link, so the expected paths start from the
  // resolved form and not from dir.File.
  const std::string echt = ResolvedPath(dir.File("echt"));
  ASSERT_FALSE(echt.empty());
  EXPECT_EQ(ResolvedPath(dir.File("verweis")), echt);
  EXPECT_EQ(ResolvedPath(dir.File("fehlt")), "");
  // "verweis" exists and is replaced by its target; "neu/tiefer/" does not and is appended
  // unchanged.
  EXPECT_EQ(ResolvedFolder(dir.File("verweis/neu/tiefer/")), echt + "/neu/tiefer/");
  // A dangling link at the end is followed: writing through it makes its target.
  EXPECT_EQ(ResolvedFilePath(dir.File("haengt")), echt + "/ziel.log");
  EXPECT_EQ(ResolvedFilePath(dir.File("verweis/neu.mp3")), echt + "/neu.mp3");
}

TEST(PathsPosix, PathInFolderTellsLetterCaseApart) {
  EXPECT_TRUE(PathInFolder("/a/b/x.mp3", "/a/b/"));
  EXPECT_TRUE(PathInFolder("/a/b/", "/a/b/"));
  EXPECT_FALSE(PathInFolder("/a/B/x.mp3", "/a/b/"));
  // "/a/b" is a prefix of "/a/bc" as text; the delimiter behind "b" makes the difference.
  EXPECT_FALSE(PathInFolder("/a/bc/x.mp3", "/a/b/"));
}

}  // namespace
}  // namespace platform

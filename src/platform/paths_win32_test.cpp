/*
 * Checks the Windows path functions in two groups. The lexical cases need no files and compare
 * against fixed strings, or against the current folder read at run time where a path is relative.
 * The resolving cases build a small tree in a temporary folder and take the resolved form of that
 * folder as the base of what they expect, because its plain path may be spelled differently from
 * what the system reports. Non-ASCII names are written as UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include "helpers/temp_folder_win32.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace platform {
namespace {

using testhelpers::TWinTempFolder;
using testhelpers::WriteFileAt;

TEST(PathsWin32, PathPartsUseBackslashAndDriveLetters) {
  EXPECT_EQ(ExtractFilePath("c:\\H\xC3\xB6rspiele\\a.mp3"), "c:\\H\xC3\xB6rspiele\\");
  EXPECT_EQ(ExtractFileName("c:\\H\xC3\xB6rspiele\\a.mp3"), "a.mp3");
  // A drive's colon ends the folder part as a backslash does.
  EXPECT_EQ(ExtractFileName("c:a.mp3"), "a.mp3");
  EXPECT_EQ(ChangeFileExt("c:\\x.y\\sondrel.exe", ".log"), "c:\\x.y\\sondrel.log");
  // The dot in the folder "x.y" is no extension of the file, so the new one is appended.
  EXPECT_EQ(ChangeFileExt("c:\\x.y\\sondrel", ".log"), "c:\\x.y\\sondrel.log");
  EXPECT_EQ(IncludeTrailingDelimiter("c:\\x"), "c:\\x\\");
}

TEST(PathsWin32, FullPathResolvesDotsAgainstTheCurrentFolder) {
  // "b" is dropped by "..", "." is skipped, and the delimiter at the end survives.
  EXPECT_EQ(FullPath("c:\\a\\b\\..\\.\\c\\"), "c:\\a\\c\\");
  // The first ".." removes "x"; the second finds only the root and has no effect.
  EXPECT_EQ(FullPath("d:\\x\\..\\..\\y"), "d:\\y");
  wchar_t cwd[MAX_PATH];
  DWORD n = ::GetCurrentDirectoryW(MAX_PATH, cwd);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(FullPath("sub\\..\\f.mp3"), IncludeTrailingDelimiter(Narrow(cwd)) + "f.mp3");
}

// Names NTFS holds that the system's own expansion would change: a dot or a
// blank at the end of a name is part of it.
TEST(PathsWin32, FullPathKeepsEveryNameAsSpelled) {
  wchar_t cwd[MAX_PATH];
  DWORD n = ::GetCurrentDirectoryW(MAX_PATH, cwd);
  ASSERT_GT(n, 0u);
  // Relative cases start from wherever the test is run, so their expected values are built from
  // this.
  const std::string here = IncludeTrailingDelimiter(Narrow(cwd));
  const struct {
    std::string path;
    std::string full;
  } cases[] = {
      {"D:\\Buch Ende.\\CD 1.\\x.mp3", "D:\\Buch Ende.\\CD 1.\\x.mp3"},
      {"D:\\Leer \\", "D:\\Leer \\"},
      {"D:\\Leer ", "D:\\Leer "},
      {"D:\\drei...\\..\\a..\\.\\b", "D:\\a..\\b"},
      {"d:/Musik//Buch./", "d:\\Musik\\Buch.\\"},
      {"\\\\server\\share\\Buch.\\..\\x ", "\\\\server\\share\\x "},
      {"\\\\server\\share", "\\\\server\\share"},
      {"C:\\..\\..", "C:\\"},
      {"Ende.\\x.mp3", here + "Ende.\\x.mp3"},
      {"\\\\?\\C:\\Ende.\\..", "\\\\?\\C:\\Ende.\\.."},
  };
  for (const auto& c : cases) EXPECT_EQ(FullPath(c.path), c.full) << c.path;
  // The root of the current drive, and the current folder of a drive.
  EXPECT_EQ(FullPath("\\Ende."), here.substr(0, 3) + "Ende.");
  // The drive letter without a backslash, as in "C:Ende .", means that drive's current folder,
  // here the one the test runs in.
  EXPECT_EQ(FullPath(here.substr(0, 2) + "Ende ."), here + "Ende .");
}

// Another program gets the form that names the file as spelled.
TEST(PathsWin32, PathForProgramTakesTheLongFormWhereThePlainOneFails) {
  // 3 + 260 + 6 = 269 units, past MAX_PATH, though no name in it ends in a dot or a blank.
  const std::string longName = "C:\\" + std::string(MAX_PATH, 'x') + "\\a.mp3";
  const struct {
    std::string path;
    std::string given;
  } cases[] = {
      {"D:\\H\xC3\xB6rb\xC3\xBC"
       "cher\\a.mp3",
       "D:\\H\xC3\xB6rb\xC3\xBC"
       "cher\\a.mp3"},
      {"D:\\Buch Ende.\\CD 1\\a.mp3", "\\\\?\\D:\\Buch Ende.\\CD 1\\a.mp3"},
      {"D:\\Buch\\Leer \\a.mp3", "\\\\?\\D:\\Buch\\Leer \\a.mp3"},
      {"D:\\Buch\\a.mp3.", "\\\\?\\D:\\Buch\\a.mp3."},
      {"\\\\server\\share\\Ende.\\a.mp3", "\\\\?\\UNC\\server\\share\\Ende.\\a.mp3"},
      {longName, "\\\\?\\" + longName},
      {"\\\\?\\D:\\Ende.\\a.mp3", "\\\\?\\D:\\Ende.\\a.mp3"},
  };
  // Plain paths come back as given, and one already in the long form gets no second prefix.
  for (const auto& c : cases) EXPECT_EQ(PathForProgram(c.path), c.given) << c.path;
}

TEST(PathsWin32, ResolvedFolderKeepsTheMissingRest) {
  TWinTempFolder dir;
  // Only "da" is made; "neu" and "tiefer" stay missing, so the search has to climb two levels.
  ASSERT_TRUE(ForceDirectories(dir.File("da")));
  const std::string resolved = ResolvedFolder(dir.File("da\\neu\\tiefer\\"));
  const std::string rest = "\\da\\neu\\tiefer\\";
  ASSERT_GT(resolved.size(), rest.size());
  // Only the end is compared, as the temporary folder in front may resolve to another spelling.
  EXPECT_EQ(resolved.substr(resolved.size() - rest.size()), rest) << resolved;
  // Cutting the 11 characters of "neu\tiefer\" leaves the path of "da", which must be a real
  // folder.
  EXPECT_TRUE(FolderExists(resolved.substr(0, resolved.size() - 11))) << resolved;
}

TEST(PathsWin32, PathInFolderComparesFullPathsWithoutCase) {
  struct TCase {
    const char* path;
    const char* folder;
    bool inside;
  };
  // Besides case, also beyond ASCII, these cover the folder named without its delimiter, a
  // neighbour that shares its first letters ("bc" beside "b"), and ".." leading out of the folder
  // or back into it.
  const TCase cases[] = {
      {"C:\\a\\b\\x.mp3", "C:\\a\\b\\", true},
      {"c:\\A\\B\\x.mp3", "C:\\a\\b\\", true},
      {"C:\\Musik\\\xC3\x84rger\\x.mp3", "c:\\musik\\\xC3\xA4rger\\", true},
      {"C:\\a\\b\\tief\\x.mp3", "C:\\a\\b\\", true},
      {"C:\\a\\b\\", "C:\\a\\b\\", true},
      {"C:\\a\\b", "C:\\a\\b\\", true},
      {"C:\\a\\bc", "C:\\a\\b\\", false},
      {"C:\\a\\bc\\x.mp3", "C:\\a\\b\\", false},
      {"C:\\a\\", "C:\\a\\b\\", false},
      {"D:\\a\\b\\x.mp3", "C:\\a\\b\\", false},
      {"C:\\a\\b\\..\\c\\x.mp3", "C:\\a\\b\\", false},
      {"C:\\a\\c\\..\\b\\x.mp3", "C:\\a\\b\\", true},
      {"", "C:\\a\\b\\", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PathInFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(PathsWin32, ResolvedFilePathOfExistingAndMissingFiles) {
  TWinTempFolder dir;
  ASSERT_TRUE(ForceDirectories(dir.File("Ziel")));
  ASSERT_TRUE(WriteFileAt(dir.File("Ziel\\da.mp3"), "x"));
  const std::string base = ResolvedFolder(dir.Path());
  // Spelled another way, an existing file comes back as the system names it.
  EXPECT_EQ(ResolvedFilePath(dir.File("ziel\\..\\ZIEL\\DA.MP3")), base + "Ziel\\da.mp3");
  // The existing folder takes its real spelling "Ziel", while the missing file keeps the name it
  // was given.
  EXPECT_EQ(ResolvedFilePath(dir.File("ziel\\neu.mp3")), base + "Ziel\\neu.mp3");
  // With the folder missing too, both names are appended to the resolved base.
  EXPECT_EQ(ResolvedFilePath(dir.File("fehlt\\neu.mp3")), base + "fehlt\\neu.mp3");
}

TEST(PathsWin32, ResolvedFilePathFollowsAFolderLink) {
  TWinTempFolder dir;
  ASSERT_TRUE(ForceDirectories(dir.File("Ziel")));
  ASSERT_TRUE(WriteFileAt(dir.File("Ziel\\da.mp3"), "x"));
  const std::string base = ResolvedFolder(dir.Path());
  // Through a link to the folder, where the system makes one for this user
  // (wine answers success and makes none).
  ::CreateSymbolicLinkW(Widen(dir.File("Verweis")).c_str(), Widen(dir.File("Ziel")).c_str(),
                        SYMBOLIC_LINK_FLAG_DIRECTORY);
  if (!FolderExists(dir.File("Verweis"))) GTEST_SKIP() << "no symbolic link could be made here";
  EXPECT_EQ(ResolvedFilePath(dir.File("Verweis\\da.mp3")), base + "Ziel\\da.mp3");
  // The file does not exist, but the link above it does, so resolving the parent still leads to
  // the target.
  EXPECT_EQ(ResolvedFilePath(dir.File("Verweis\\neu.mp3")), base + "Ziel\\neu.mp3");
  // Both sides are resolved first: PathInFolder compares text, and "Verweis\neu.mp3" would not
  // count as lying in "Ziel".
  EXPECT_TRUE(PathInFolder(ResolvedFilePath(dir.File("Verweis\\neu.mp3")),
                           ResolvedFolder(dir.File("Ziel"))));
}

}  // namespace
}  // namespace platform

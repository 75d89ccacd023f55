#include <gtest/gtest.h>

#include <algorithm>

#include "platform/folders.h"
#include "platform/win32_test_util.h"

namespace platform {
namespace {

TEST(FoldersWin32, ListsUmlautNamesWithTheirKinds) {
  TWinTempFolder dir;
  ASSERT_TRUE(ForceDirectories(dir.File("Hörspiele Ärger")));
  ASSERT_TRUE(WriteFileAt(dir.File("Kapitel ß.MP3"), "x"));
  ASSERT_TRUE(WriteFileAt(dir.File("notiz.txt"), "x"));
  ASSERT_TRUE(WriteFileAt(dir.File("versteckt.mp3"), "x"));
  ASSERT_TRUE(::SetFileAttributesW(Widen(dir.File("versteckt.mp3")).c_str(), FILE_ATTRIBUTE_HIDDEN));

  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(ListFolder(dir.Path(), entries));
  std::vector<std::pair<std::string, TEntryKind>> got;
  for (const auto& e : entries) got.emplace_back(e.Name, e.Kind);
  std::sort(got.begin(), got.end());
  const std::vector<std::pair<std::string, TEntryKind>> expected = {
      {"Hörspiele Ärger", TEntryKind::Folder},
      {"Kapitel ß.MP3", TEntryKind::File},
      {"notiz.txt", TEntryKind::File},
      {"versteckt.mp3", TEntryKind::File},
  };
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(MatchesMp3("Kapitel ß.MP3"));
  EXPECT_FALSE(MatchesMp3("notiz.txt"));

  EXPECT_FALSE(ListFolder(dir.File("fehlt"), entries));
  EXPECT_TRUE(entries.empty());
}

TEST(FoldersWin32, IdentityIgnoresSpellingOfThePath) {
  TWinTempFolder dir;
  ASSERT_TRUE(ForceDirectories(dir.File("Ordner\\unten")));
  TFolderId a, b, c;
  ASSERT_TRUE(GetFolderId(dir.File("Ordner"), a));
  ASSERT_TRUE(GetFolderId(dir.File("ORDNER\\unten\\..\\"), b));
  ASSERT_TRUE(GetFolderId(dir.File("Ordner\\unten"), c));
  EXPECT_FALSE(a < b || b < a);
  EXPECT_TRUE(a < c || c < a);
  ASSERT_TRUE(WriteFileAt(dir.File("Ordner\\a.mp3"), "x"));
  EXPECT_TRUE(SameFile(dir.File("Ordner\\a.mp3"), dir.File("ordner\\unten\\..\\A.MP3")));
  EXPECT_FALSE(SameFile(dir.File("Ordner\\a.mp3"), dir.File("Ordner\\b.mp3")));
  EXPECT_FALSE(GetFolderId(dir.File("Ordner\\a.mp3"), a));
}

TEST(FoldersWin32, ResolvedFolderKeepsTheMissingRest) {
  TWinTempFolder dir;
  ASSERT_TRUE(ForceDirectories(dir.File("da")));
  const std::string resolved = ResolvedFolder(dir.File("da\\neu\\tiefer\\"));
  const std::string rest = "\\da\\neu\\tiefer\\";
  ASSERT_GT(resolved.size(), rest.size());
  EXPECT_EQ(resolved.substr(resolved.size() - rest.size()), rest) << resolved;
  EXPECT_TRUE(FolderExists(resolved.substr(0, resolved.size() - 11))) << resolved;
}

}  // namespace
}  // namespace platform

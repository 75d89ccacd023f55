/*
 * Checks listing, identity and the folder walk on real files and folders made in a temporary
 * folder of each test. Names are sorted before they are compared, so the order of a listing is not
 * tested here. Several tests reuse a filled entries vector for a call that must fail, which shows
 * that the failure empties it. Two TFileId values count as equal when neither is less than the
 * other.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "helpers/temp_folder_win32.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace platform {
namespace {

using testhelpers::TWinTempFolder;
using testhelpers::WriteFileAt;

TEST(FoldersWin32, ListsUmlautNamesWithTheirKinds) {
  TWinTempFolder dir;
  ASSERT_TRUE(ForceDirectories(dir.File("Hörspiele Ärger")));
  ASSERT_TRUE(WriteFileAt(dir.File("Kapitel ß.MP3"), "x"));
  ASSERT_TRUE(WriteFileAt(dir.File("notiz.txt"), "x"));
  ASSERT_TRUE(WriteFileAt(dir.File("versteckt.mp3"), "x"));
  // The hidden attribute must neither keep the file out of the listing nor change its kind.
  ASSERT_TRUE(
      ::SetFileAttributesW(Widen(dir.File("versteckt.mp3")).c_str(), FILE_ATTRIBUTE_HIDDEN));

  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(ListFolder(dir.Path(), entries));
  std::vector<std::pair<std::string, TEntryKind>> got;
  for (const auto& e : entries) got.emplace_back(e.Name, e.Kind);
  // Pairs sort by the bytes of the name first, capitals before small letters, and `expected` is
  // written in that order: H, K, n, v.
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

  // `entries` still holds the four entries from above, so finding it empty proves that the failed
  // call cleared it.
  EXPECT_FALSE(ListFolder(dir.File("fehlt"), entries));
  EXPECT_TRUE(entries.empty());
}

TEST(FoldersWin32, IdentityIgnoresSpellingOfThePath) {
  TWinTempFolder dir;
  ASSERT_TRUE(ForceDirectories(dir.File("Ordner\\unten")));
  TFileId a, b, c;
  ASSERT_TRUE(GetFolderId(dir.File("Ordner"), a));
  // Other case, a detour down and up again, and a trailing delimiter: the path still ends at the
  // folder `a` was taken from.
  ASSERT_TRUE(GetFolderId(dir.File("ORDNER\\unten\\..\\"), b));
  ASSERT_TRUE(GetFolderId(dir.File("Ordner\\unten"), c));
  EXPECT_FALSE(a < b || b < a);
  EXPECT_TRUE(a < c || c < a);
  ASSERT_TRUE(WriteFileAt(dir.File("Ordner\\a.mp3"), "x"));
  EXPECT_TRUE(SameFile(dir.File("Ordner\\a.mp3"), dir.File("ordner\\unten\\..\\A.MP3")));
  // b.mp3 is not there, so the answer is false because one side cannot be opened, not because two
  // identities differ.
  EXPECT_FALSE(SameFile(dir.File("Ordner\\a.mp3"), dir.File("Ordner\\b.mp3")));
  EXPECT_FALSE(GetFolderId(dir.File("Ordner\\a.mp3"), a));
}

std::vector<std::string> SortedNames(const std::vector<TFolderEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.Name);
  std::sort(names.begin(), names.end());
  return names;
}

// Deeper than the old path limit, with umlauts on the way: the walk opens
// each folder from its parent and lists it from the open handle.
TEST(FoldersWin32, WalkOpensAndListsFoldersBeyondMaxPath) {
  TWinTempFolder dir;
  std::string deep = dir.Path();
  // One round adds a folder level of 23 bytes but only 20 wide characters, as each of its three
  // umlauts takes two bytes. The size tested here is thus larger than the length that MAX_PATH,
  // 260, limits.
  while (deep.size() < 300)
    deep +=
        "H\xC3\xB6rb\xC3\xBC"
        "cher und \xC3\x84rger\\";
  // The literal is split because a hex escape takes in all hex digits that follow it: without the
  // break, the b would become part of \x9C.
  const std::string sub =
      "\xC3\x9C"
      "berl\xC3\xA4nge";
  ASSERT_TRUE(ForceDirectories(deep + sub));
  ASSERT_TRUE(WriteFileAt(deep + "St\xC3\xBC"
                                 "ck 1.mp3",
                          "x"));
  ASSERT_TRUE(WriteFileAt(deep + sub +
                              "\\St\xC3\xBC"
                              "ck 2.MP3",
                          "x"));

  TFolder top;
  ASSERT_TRUE(top.Open(deep));
  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(top.List(entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(SortedNames(entries), (std::vector<std::string>{"St\xC3\xBC"
                                                            "ck 1.mp3",
                                                            sub}));
  for (const auto& e : entries)
    EXPECT_EQ(e.Kind, e.Name == sub ? TEntryKind::Folder : TEntryKind::File) << e.Name;
  EXPECT_EQ(top.OpenablePath(deep + "St\xC3\xBC"
                                    "ck 1.mp3",
                             "St\xC3\xBC"
                             "ck 1.mp3"),
            deep +
                "St\xC3\xBC"
                "ck 1.mp3");

  TFolder inner;
  ASSERT_TRUE(inner.OpenSub(top, sub));
  ASSERT_TRUE(inner.List(entries));
  EXPECT_EQ(SortedNames(entries), (std::vector<std::string>{"St\xC3\xBC"
                                                            "ck 2.MP3"}));
  ASSERT_TRUE(inner.List(entries));  // listed again from the start
  // One entry, not two: a second listing replaces the first and does not add to it.
  EXPECT_EQ(entries.size(), 1u);

  // `held` comes from the open handle and `byPath` from a new look at the path. Both must name the
  // same folder, and the parent another one.
  TFileId held, byPath, parent;
  ASSERT_TRUE(inner.Id(held));
  ASSERT_TRUE(GetFolderId(deep + sub, byPath));
  ASSERT_TRUE(top.Id(parent));
  EXPECT_FALSE(held < byPath || byPath < held);
  EXPECT_TRUE(held < parent || parent < held);

  // A failed OpenSub leaves the object closed, so List and Id must fail as well, and List must
  // clear the entry left from `inner`.
  TFolder none;
  EXPECT_FALSE(none.OpenSub(top, "fehlt"));
  EXPECT_FALSE(none.List(entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(none.Id(held));
  EXPECT_FALSE(none.OpenSub(top,
                            "St\xC3\xBC"
                            "ck 1.mp3"));  // a file is no folder
  // `sub` does exist below `top`, but a parent that was never opened gives nothing to start from.
  EXPECT_FALSE(none.OpenSub(TFolder(), sub));
}

// More entries than one answer of the system holds.
TEST(FoldersWin32, ListsAFolderOfManyEntries) {
  TWinTempFolder dir;
  // Each name has at least 38 characters, 76 bytes in UTF-16, so the names alone come to over
  // 114000 bytes, more than the 65536 that ReadEntries asks for at once.
  constexpr int kCount = 1500;
  std::vector<std::string> expected;
  for (int i = 0; i < kCount; ++i) {
    expected.push_back("Kapitel mit einem l\xC3\xA4ngeren Namen " + std::to_string(i) + ".mp3");
    ASSERT_TRUE(WriteFileAt(dir.File(expected.back()), ""));
  }
  std::sort(expected.begin(), expected.end());
  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(ListFolder(dir.Path(), entries));
  // Comparing the complete lists shows a batch that was lost as well as one that was read twice.
  EXPECT_EQ(SortedNames(entries), expected);
}

// A folder being walked cannot be renamed away under the walk.
TEST(FoldersWin32, OpenFolderCannotBeRenamedAway) {
  TWinTempFolder dir;
  ASSERT_TRUE(ForceDirectories(dir.File("Alben\\Eins")));
  const std::wstring from = Widen(dir.File("Alben"));
  const std::wstring to = Widen(dir.File("Umbenannt"));
  {
    // The braces end the hold: the destructor closes the handle before the second MoveFileExW,
    // whose success shows that only the handle stood in the way.
    TFolder open;
    ASSERT_TRUE(open.Open(dir.File("Alben")));
    EXPECT_FALSE(::MoveFileExW(from.c_str(), to.c_str(), 0));
    // Files inside stay free to change.
    EXPECT_TRUE(WriteFileAt(dir.File("Alben\\neu.mp3"), "x"));
    EXPECT_TRUE(DeleteFileAt(dir.File("Alben\\neu.mp3")));
  }
  // The same call as the refused one above, now with no TFolder open on the folder.
  EXPECT_TRUE(::MoveFileExW(from.c_str(), to.c_str(), 0));
}

}  // namespace
}  // namespace platform

#include "platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "helpers/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(FoldersPosix, ListsKindsIncludingHiddenAndLinks) {
  const testhelpers::TTempFolder folder("sondrel-folders");
  const std::string d = folder.Path();
  fs::create_directories(d + "/sub/x.mp3");
  std::ofstream(d + "/a.mp3") << "x";
  std::ofstream(d + "/.versteckt.MP3") << "x";
  fs::create_symlink(d + "/a.mp3", d + "/link.mp3");
  fs::create_symlink(d + "/sub", d + "/linkdir");
  fs::create_symlink(d + "/gone", d + "/dangling.mp3");
  ASSERT_EQ(::mkfifo((d + "/pipe.mp3").c_str(), 0600), 0);

  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(ListFolder(d + "/", entries));
  auto kind = [&](const std::string& name) {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const TFolderEntry& e) { return e.Name == name; });
    EXPECT_NE(it, entries.end()) << name;
    return it == entries.end() ? TEntryKind::Other : it->Kind;
  };
  EXPECT_EQ(entries.size(), 7u);
  EXPECT_EQ(kind("a.mp3"), TEntryKind::File);
  EXPECT_EQ(kind(".versteckt.MP3"), TEntryKind::File);
  EXPECT_EQ(kind("link.mp3"), TEntryKind::File);
  EXPECT_EQ(kind("dangling.mp3"), TEntryKind::File);
  EXPECT_EQ(kind("pipe.mp3"), TEntryKind::Other);
  EXPECT_EQ(kind("sub"), TEntryKind::Folder);
  EXPECT_EQ(kind("linkdir"), TEntryKind::Folder);

  std::vector<TFolderEntry> inner;
  ASSERT_TRUE(ListFolder(d + "/sub", inner));
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0].Kind, TEntryKind::Folder);

  TFileId viaLink;
  TFileId direct;
  ASSERT_TRUE(GetFolderId(d + "/linkdir/", viaLink));
  ASSERT_TRUE(GetFolderId(d + "/sub/", direct));
  EXPECT_FALSE(viaLink < direct || direct < viaLink);
  EXPECT_FALSE(GetFolderId(d + "/a.mp3", direct));
  EXPECT_TRUE(SameFile(d + "/a.mp3", d + "/link.mp3"));
  EXPECT_FALSE(SameFile(d + "/a.mp3", d + "/.versteckt.MP3"));
  EXPECT_FALSE(SameFile(d + "/a.mp3", d + "/dangling.mp3"));

  EXPECT_FALSE(ListFolder(d + "/nicht-da/", entries));
  EXPECT_TRUE(entries.empty());
}

// Whether a folder path lands in one of a set of folders is told by where
// it really is: the folder the path reaches now, or its nearest existing
// folder, and the folders above that.
TEST(FoldersPosix, FolderWithinAnyByIdentityFollowsWhereAPathLands) {
  const testhelpers::TTempFolder folder("sondrel-within");
  const std::string d = folder.Path();
  fs::create_directories(d + "/in/A");
  fs::create_directories(d + "/in/B");
  fs::create_directories(d + "/out");
  fs::create_symlink(d + "/in/B", d + "/out/A");
  fs::create_symlink(d + "/in", d + "/weg");
  TFileId a, b;
  ASSERT_TRUE(GetFolderId(d + "/in/A/", a));
  ASSERT_TRUE(GetFolderId(d + "/in/B/", b));
  const std::set<TFileId> onlyB{b};
  struct Case {
    const char* path;
    bool within;
  } const cases[] = {
      {"/in/B/", true},
      {"/out/A/", true},          // a folder link
      {"/out/A/CD2/neu/", true},  // still to be made below a link
      {"/weg/B/x/", true},        // a link above
      {"/in/A/", false},          // a folder beside it
      {"/out/", false},
      {"/out/B/", false},  // missing: its nearest existing folder decides
      {"/in/", false},     // the folder above is not in it
  };
  for (const Case& c : cases)
    EXPECT_EQ(FolderWithinAnyByIdentity(d + c.path, onlyB), c.within) << c.path;
  // A folder made after the set was taken lands where its parent is.
  fs::create_directories(d + "/in/B/neu");
  EXPECT_TRUE(FolderWithinAnyByIdentity(d + "/in/B/neu/", onlyB));
  EXPECT_TRUE(FolderWithinAnyByIdentity(d + "/in/A/", {a, b}));
  EXPECT_FALSE(FolderWithinAnyByIdentity(d + "/in/B/", {}));
}

}  // namespace
}  // namespace platform

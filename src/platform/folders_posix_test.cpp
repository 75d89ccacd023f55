/*
 * Checks folder listing and identity against a real temporary tree of files, folders, links and a
 * fifo. The names are looked up in one listing, so the file system's order does not matter, and
 * the identity functions then run on the same tree.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "helpers/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(FoldersPosix, ListsKindsIncludingHiddenAndLinks) {
  const testhelpers::TTempFolder folder("sondrel-folders");
  const std::string d = folder.Path();
  // A folder named like an MP3 file shows that the kind comes from the file system, not from the
  // name.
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
    // A missing name fails the test here without dereferencing the end iterator.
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

  TFolderId viaLink;
  TFolderId direct;
  ASSERT_TRUE(GetFolderId(d + "/linkdir/", viaLink));
  ASSERT_TRUE(GetFolderId(d + "/sub/", direct));
  // Neither being less than the other means equal identities, as a std::set sees it.
  EXPECT_FALSE(viaLink < direct || direct < viaLink);
  EXPECT_FALSE(GetFolderId(d + "/a.mp3", direct));
  EXPECT_TRUE(SameFile(d + "/a.mp3", d + "/link.mp3"));
  EXPECT_FALSE(SameFile(d + "/a.mp3", d + "/.versteckt.MP3"));
  EXPECT_FALSE(SameFile(d + "/a.mp3", d + "/dangling.mp3"));

  EXPECT_FALSE(ListFolder(d + "/nicht-da/", entries));
  // entries held seven items from the first listing, so this shows that a failed call clears them.
  EXPECT_TRUE(entries.empty());
}

}  // namespace
}  // namespace platform

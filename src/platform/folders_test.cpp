#include "platform/folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/temp_folder.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/stream.h"

namespace platform {
namespace {

TEST(FoldersTest, MatchesMp3InAnyCase) {
  EXPECT_TRUE(MatchesMp3("a.mp3"));
  EXPECT_TRUE(MatchesMp3("A.MP3"));
  EXPECT_TRUE(MatchesMp3(".hidden.Mp3"));
  EXPECT_TRUE(MatchesMp3(".mp3"));
  EXPECT_FALSE(MatchesMp3("a.mp3x"));
  EXPECT_FALSE(MatchesMp3("a.mp"));
  EXPECT_FALSE(MatchesMp3("mp3"));
  EXPECT_FALSE(MatchesMp3("a_mp3"));
}

// Files and folders together, in the order NTFS lists them, whatever order
// the file system keeps. Made here neither in that order nor in its reverse
// (a file system may list in the order of making or the other way round),
// and the order of the bytes differs too.
TEST(FoldersTest, ListsFilesAndFoldersInNameOrder) {
  struct Case {
    const char* name;
    TEntryKind kind;
  } const expected[] = {
      {"01.mp3", TEntryKind::File},      {"1 Teil", TEntryKind::Folder},
      {"10.mp3", TEntryKind::File},      {"2.mp3", TEntryKind::File},
      {"alpha.mp3", TEntryKind::File},   {"Beta", TEntryKind::Folder},
      {"charlie.mp3", TEntryKind::File}, {"Zebra.mp3", TEntryKind::File},
      {"_intro.mp3", TEntryKind::File},  {"Ärger", TEntryKind::Folder},
      {"über.mp3", TEntryKind::File},
  };
  const testhelpers::TTempFolder dir("sondrel-order");
  const std::string folder = IncludeTrailingDelimiter(dir.Path());
  const size_t count = std::size(expected);
  for (size_t k = 0; k < count; ++k) {
    const Case& c = expected[(k + count / 2) % count];
    const std::string path = folder + c.name;
    if (c.kind == TEntryKind::Folder) {
      ASSERT_TRUE(ForceDirectories(path)) << path;
    } else {
      TFileStream(path, TFileMode::fmCreate);
      ASSERT_TRUE(FileExists(path)) << path;
    }
  }
  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(ListFolder(folder, entries));
  ASSERT_EQ(entries.size(), count);
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].Name, expected[i].name) << i;
    EXPECT_EQ(entries[i].Kind, expected[i].kind) << expected[i].name;
  }
}

}  // namespace
}  // namespace platform

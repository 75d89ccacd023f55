/*
 * Runs the temporary and replacement files of the tag writer against real folders, links, owners
 * and permission bits. The fixture points TMPDIR at a folder of its own for the length of a test
 * and then puts the old value back. The replacement tests work in further folders, where Others
 * lists what a commit or an abandoned write left behind. They let the streams go out of scope
 * before they look at the result, and they compare inodes to tell a renamed file from an
 * overwritten one.
 */
#include "id3/temp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"
#include "platform/files.h"

using namespace rillwerk;
namespace fs = std::filesystem;

namespace {

// Points the temporary folder at a fresh folder of the test's own.
class TempFileTest : public ::testing::Test {
 protected:
  // The old value is copied into a string before setenv, which may invalidate the pointer getenv
  // returned. `saved_` stays empty when TMPDIR was not set at all.
  void SetUp() override {
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    ::setenv("TMPDIR", dir_.Folder().c_str(), 1);
  }
  // Unsetting differs from setting an empty value, so a variable that did not exist is removed
  // again. This runs before the fixture's members are destroyed, while the folder object still
  // exists.
  void TearDown() override {
    if (saved_) ::setenv("TMPDIR", saved_->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  std::string Name(const std::string& suffix) const { return dir_.File("TagTemp.t" + suffix); }

  testhelpers::TTempFolder dir_;
  std::optional<std::string> saved_;
};

}  // namespace

TEST_F(TempFileTest, NameSkipsExistingFilesAndFolders) {
  EXPECT_EQ(Name("00"), TagTempFileName());
  testhelpers::WriteBytes(Name("00"), {1});
  fs::create_directory(Name("01"));
  EXPECT_EQ(Name("02"), TagTempFileName());
}

TEST_F(TempFileTest, CounterIsUpperCaseHexWithAtLeastTwoDigits) {
  // 0x10B is 267, so the loop writes empty files from "00" to "10A"; %02X pads to two digits and
  // goes to three from 256 on.
  for (int i = 0; i < 0x10B; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", i);
    testhelpers::WriteBytes(Name(hex), {});
  }
  EXPECT_EQ(Name("10B"), TagTempFileName());
}

TEST_F(TempFileTest, CreationNeverOpensAPlantedLink) {
  const std::string victim = dir_.File("victim");
  testhelpers::WriteBytes(victim, {'k', 'e', 'e', 'p'});
  fs::create_symlink(victim, Name("00"));                 // a link to a file
  fs::create_symlink(dir_.File("nowhere"), Name("01"));  // a dangling link
  {
    TTempFile temp;
    EXPECT_EQ(Name("02"), temp.FileName());
    temp.Stream().WriteBuffer("xyz", 3);
    auto perms = fs::status(temp.FileName()).permissions();
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, perms);
  }
  EXPECT_EQ((std::vector<uint8_t>{'k', 'e', 'e', 'p'}), testhelpers::ReadBytes(victim));
  EXPECT_FALSE(fs::exists(dir_.File("nowhere")));
  EXPECT_FALSE(fs::exists(Name("02")));
}

TEST_F(TempFileTest, DeletedUnlessKept) {
  std::string dropped, kept;
  {
    TTempFile a, b;
    dropped = a.FileName();
    kept = b.FileName();
    EXPECT_NE(dropped, kept);
    b.Stream().WriteBuffer("audio", 5);
    b.Keep(true);
  }
  EXPECT_FALSE(fs::exists(dropped));
  EXPECT_EQ((std::vector<uint8_t>{'a', 'u', 'd', 'i', 'o'}), testhelpers::ReadBytes(kept));
}

TEST_F(TempFileTest, MissingTemporaryFolderRaises) {
  ::setenv("TMPDIR", dir_.File("missing").c_str(), 1);
  EXPECT_THROW(TTempFile(), platform::EStreamError);
}

// ------------------------------------------------------------------ replacement

namespace {

using Bytes = std::vector<uint8_t>;

struct TStatus {
  uint64_t inode = 0;
  unsigned mode = 0, owner = 0, group = 0;
};

// Asks Python for the raw numbers of os.stat, which follows links, so a link reports the file it
// points to.
TStatus StatusOf(const std::string& path) {
  std::istringstream out(testhelpers::RunPython(
      "import os,sys; s=os.stat(sys.argv[1]); print(s.st_ino, s.st_mode & 0o7777, s.st_uid, s.st_gid)",
      {path}).out);
  TStatus st;
  out >> st.inode >> st.mode >> st.owner >> st.group;
  return st;
}

// Names in the folder other than `keep`.
std::vector<std::string> Others(const std::string& folder, std::initializer_list<std::string> keep) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    // Names are compared without their folder, so `keep` takes bare file names.
    if (std::find(keep.begin(), keep.end(), name) == keep.end()) names.push_back(name);
  }
  return names;
}

// Builds `next` as the replacement of `path` and commits it.
void Replace(const std::string& path, const Bytes& next) {
  // The stream is declared before the replacement and so outlives it: Commit needs it open, and
  // the temporary file is dropped first when the function ends.
  platform::TFileStream original(path, platform::TFileMode::fmOpenReadWrite);
  TReplacementFile replacement(path);
  replacement.Stream().WriteBuffer(next.data(), next.size());
  replacement.Commit(original);
}

}  // namespace

TEST_F(TempFileTest, ReplacementTakesThePlaceWithModeAndOwner) {
  testhelpers::TTempFolder work;
  const std::string path = work.File("song.mp3");
  testhelpers::WriteBytes(path, {'o', 'l', 'd'});
  ASSERT_EQ(0, testhelpers::RunTool({"chown", "65534:65534", path}).status);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const uint64_t before = StatusOf(path).inode;
  {
    platform::TFileStream original(path, platform::TFileMode::fmOpenReadWrite);
    TReplacementFile replacement(path);
    EXPECT_EQ(work.File("TagTemp.t00"), replacement.FileName());
    replacement.Stream().WriteBuffer("new", 3);
    // Until Commit the new bytes go to the temporary file only, so a reader still sees the old
    // content.
    EXPECT_EQ((Bytes{'o', 'l', 'd'}), testhelpers::ReadBytes(path));
    replacement.Commit(original);
  }
  EXPECT_EQ((Bytes{'n', 'e', 'w'}), testhelpers::ReadBytes(path));
  const TStatus after = StatusOf(path);
  EXPECT_NE(before, after.inode);
  EXPECT_EQ(0640u, after.mode);
  EXPECT_EQ(65534u, after.owner);
  EXPECT_EQ(65534u, after.group);
  EXPECT_TRUE(Others(work.Path(), {"song.mp3"}).empty());
}

// Without Commit nothing calls Keep(true), so the destructor deletes the new version and the
// original was never opened for writing.
TEST_F(TempFileTest, ReplacementWithoutCommitLeavesTheOriginal) {
  testhelpers::TTempFolder work;
  const std::string path = work.File("song.mp3");
  testhelpers::WriteBytes(path, {'o', 'l', 'd'});
  {
    TReplacementFile replacement(path);
    replacement.Stream().WriteBuffer("new", 3);
  }
  EXPECT_EQ((Bytes{'o', 'l', 'd'}), testhelpers::ReadBytes(path));
  EXPECT_TRUE(Others(work.Path(), {"song.mp3"}).empty());
}

TEST_F(TempFileTest, ReplacementThroughALinkReplacesWhatItPointsTo) {
  testhelpers::TTempFolder work, elsewhere;
  const std::string target = elsewhere.File("real.mp3");
  const std::string link = work.File("link.mp3");
  testhelpers::WriteBytes(target, {'o', 'l', 'd'});
  fs::create_symlink(target, link);
  // The original is opened through the link as well; the link itself must survive, with only its
  // target getting the four new bytes.
  Replace(link, {'n', 'e', 'w', '!'});
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ((Bytes{'n', 'e', 'w', '!'}), testhelpers::ReadBytes(target));
  EXPECT_TRUE(Others(work.Path(), {"link.mp3"}).empty());
  EXPECT_TRUE(Others(elsewhere.Path(), {"real.mp3"}).empty());
}

// Two links send Commit to CommitByCopy: the new version is flushed, renamed to its ".copy" name
// and reopened for reading, and only then written over the original. Once the copy succeeds,
// Keep(false) lets the destructor remove it.
TEST_F(TempFileTest, FileWithSeveralNamesIsOverwrittenSoAllNamesSeeIt) {
  testhelpers::TTempFolder work;
  const std::string path = work.File("a.mp3");
  const std::string second = work.File("b.mp3");
  // One size grows the file and the other shrinks it, since room is reserved in the first case and
  // the tail cut off in the second.
  for (const Bytes& next : {Bytes(5000, 'L'), Bytes(10, 's')}) {  // longer, then shorter
    testhelpers::WriteBytes(path, Bytes(100, 'o'));
    fs::remove(second);
    fs::create_hard_link(path, second);
    const uint64_t before = StatusOf(path).inode;
    Replace(path, next);
    EXPECT_EQ(before, StatusOf(path).inode);
    // Reading through the name that was not passed to Replace shows that both still lead to one
    // file.
    EXPECT_EQ(next, testhelpers::ReadBytes(second));
    EXPECT_TRUE(Others(work.Path(), {"a.mp3", "b.mp3"}).empty());
  }
}

TEST_F(TempFileTest, ReplacementIsForPlainFilesOnly) {
  testhelpers::TTempFolder work;
  const std::string device = work.File("zero.mp3");
  fs::create_symlink("/dev/zero", device);
  // /dev/zero can be opened and read without end but is not a regular file, so it is refused
  // before anything is created.
  EXPECT_THROW(TReplacementFile{device}, platform::EStreamError);
  EXPECT_THROW(TReplacementFile{work.File("missing.mp3")}, platform::EStreamError);
  EXPECT_TRUE(Others(work.Path(), {"zero.mp3"}).empty());
}

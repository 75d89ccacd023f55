// POSIX: links, owners and permission bits, and the temporary folder named
// by TMPDIR, which the Windows build does not read.
#include "id3/temp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "helpers/environment.h"
#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"
#include "id3/copy_record.h"
#include "platform/paths.h"

using namespace rillwerk;
namespace fs = std::filesystem;

namespace {

// Points the temporary folder at a fresh folder of the test's own.
class TempFileTest : public ::testing::Test {
 protected:
  // TParkingFile and ClearUpTagTemporaries take their folder from platform::TempFolder(), so this
  // setting decides where parked audio is created and looked for.
  void SetUp() override { FEnvironment.Set("TMPDIR", FDir.Folder()); }

  testhelpers::TTempFolder FDir;
  // Declared after FDir and so destroyed before it: the environment object goes while the folder
  // object still exists.
  testhelpers::TScopedEnvironment FEnvironment;
};

}  // namespace

// The name is a hash of device and inode, so two hard links give one name, while a second file
// with the same content gives another.
TEST_F(TempFileTest, NameTellsTheFileInAFewBytes) {
  const std::string folder = FDir.Folder();
  testhelpers::WriteBytes(FDir.File("a.mp3"), {1});
  testhelpers::WriteBytes(FDir.File("b.mp3"), {1});
  fs::create_hard_link(FDir.File("a.mp3"), FDir.File("a2.mp3"));
  const std::string a = TagTempFileName(folder, FDir.File("a.mp3"), kPartKind);
  EXPECT_EQ(a, TagTempFileName(folder, FDir.File("a2.mp3"), kPartKind)) << "the same file";
  EXPECT_NE(a, TagTempFileName(folder, FDir.File("b.mp3"), kPartKind));
  // With no file at this path there is no inode to hash, and the text of the path is hashed
  // instead.
  EXPECT_NE(a, TagTempFileName(folder, "/musik/Buch/a.mp3", kPartKind));
  EXPECT_EQ(folder + "TagTemp-", a.substr(0, folder.size() + 8));
  EXPECT_EQ(".part", a.substr(a.size() - 5));
  // A file name of 250 bytes still gives a short temporary name.
  const std::string longName =
      TagTempFileName(folder, "/musik/" + std::string(250, 'x') + ".mp3", kCopyKind);
  // Past the folder come 8 characters of "TagTemp-", 16 hex digits and 5 of ".copy", 29 in all,
  // however long the target's name is.
  EXPECT_EQ(folder.size() + 8 + 16 + 5, longName.size());
}

// Exclusive creation fails on a link even when the link points nowhere. TTempFile then deletes the
// name, which removes the link and not its target, and creates the file on its second attempt.
TEST_F(TempFileTest, CreationNeverOpensAPlantedLinkAndIsForTheOwnerOnly) {
  const std::string victim = FDir.File("victim");
  testhelpers::WriteBytes(victim, {'k', 'e', 'e', 'p'});
  // The first round links to an existing file, the second to a name that does not exist; opening
  // through that one could create "nowhere".
  for (const std::string& target : {victim, FDir.File("nowhere")}) {
    const std::string name = FDir.File("TagTemp-x.part");
    fs::create_symlink(target, name);
    {
      TTempFile temp(name);
      temp.Stream().WriteBuffer("xyz", 3);
      EXPECT_FALSE(fs::is_symlink(name));
      EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(name).permissions());
    }
    // The next round needs this too: create_symlink throws when the name is still taken.
    EXPECT_FALSE(fs::exists(name));
  }
  EXPECT_EQ((std::vector<uint8_t>{'k', 'e', 'e', 'p'}), testhelpers::ReadBytes(victim));
  EXPECT_FALSE(fs::exists(FDir.File("nowhere")));
}

TEST_F(TempFileTest, WhatAKilledRunLeftIsReplaced) {
  const std::string name = FDir.File("TagTemp-x.part");
  testhelpers::WriteBytes(name, std::vector<uint8_t>(1000, 'o'));
  TTempFile temp(name);
  // Size 0 instead of 1000 shows that the leftover was deleted and a new file created, not the old
  // one opened again.
  EXPECT_EQ(0, temp.Stream().GetSize());
}

// The inner scope runs both destructors before the checks. Each closes its stream first and then
// deletes the file unless Keep(true) was called.
TEST_F(TempFileTest, DeletedUnlessKept) {
  {
    TTempFile a(FDir.File("a")), b(FDir.File("b"));
    b.Stream().WriteBuffer("audio", 5);
    b.Keep(true);
  }
  EXPECT_FALSE(fs::exists(FDir.File("a")));
  EXPECT_EQ((std::vector<uint8_t>{'a', 'u', 'd', 'i', 'o'}),
            testhelpers::ReadBytes(FDir.File("b")));
}

TEST_F(TempFileTest, MissingFolderRaises) {
  EXPECT_THROW(TTempFile(FDir.File("missing/TagTemp-x.part")), platform::EStreamError);
  // The owner's path serves only to form the name, so it need not exist; what makes the
  // constructor raise is the missing temporary folder.
  FEnvironment.Set("TMPDIR", FDir.File("missing"));
  EXPECT_THROW(TParkingFile("/musik/a.mp3"), platform::EStreamError);
}

// ------------------------------------------------------------------ replacement

namespace {

using Bytes = std::vector<uint8_t>;

struct TStatus {
  uint64_t inode = 0;
  unsigned mode = 0, owner = 0, group = 0;
};

// Python prints the four numbers in decimal, which is what the stream extraction expects: mode
// 0640 arrives as 416. The mask 0o7777 drops the file type bits and leaves the permission bits.
// With no output the fields stay 0.
TStatus StatusOf(const std::string& path) {
  std::istringstream out(
      testhelpers::RunPython("import os,sys; s=os.stat(sys.argv[1]); print(s.st_ino, s.st_mode & "
                             "0o7777, s.st_uid, s.st_gid)",
                             {path})
          .out);
  TStatus st;
  out >> st.inode >> st.mode >> st.owner >> st.group;
  return st;
}

// Names in the folder other than `keep`.
std::vector<std::string> Others(const std::string& folder,
                                std::initializer_list<std::string> keep) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    if (std::find(keep.begin(), keep.end(), name) == keep.end()) names.push_back(name);
  }
  return names;
}

// Builds `next` as the replacement of `path` and commits it.
void Replace(const std::string& path, const Bytes& next) {
  // The original is opened for writing too, because Commit overwrites it through this stream when
  // the file has several names. With a single name Commit closes the stream itself before the
  // rename.
  platform::TFileStream original(path, platform::TFileMode::fmOpenReadWrite);
  TReplacementFile replacement(path);
  replacement.Stream().WriteBuffer(next.data(), next.size());
  replacement.Commit(original);
}

}  // namespace

// A file with one name takes the rename path of Commit: mode and owner are set on the new file,
// both streams are closed, and the new file takes over the name.
TEST_F(TempFileTest, ReplacementTakesThePlaceWithModeAndOwner) {
  testhelpers::TTempFolder work;
  const std::string path = work.File("song.mp3");
  testhelpers::WriteBytes(path, {'o', 'l', 'd'});
  // Giving a file to another user normally needs root, so the test stops here when chown fails.
  ASSERT_EQ(0, testhelpers::RunTool({"chown", "65534:65534", path}).status);
  // These bits make 0640. A temporary file starts as 0600, so the group's read bit can only come
  // from the mode that Commit carries over.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const uint64_t before = StatusOf(path).inode;
  {
    platform::TFileStream original(path, platform::TFileMode::fmOpenReadWrite);
    TReplacementFile replacement(path);
    EXPECT_EQ(TagTempFileName(work.Folder(), path, kPartKind), replacement.FileName());
    replacement.Stream().WriteBuffer("new", 3);
    EXPECT_EQ((Bytes{'o', 'l', 'd'}), testhelpers::ReadBytes(path));
    replacement.Commit(original);
  }
  EXPECT_EQ((Bytes{'n', 'e', 'w'}), testhelpers::ReadBytes(path));
  const TStatus after = StatusOf(path);
  // A different inode proves that the file was replaced and not overwritten in place.
  EXPECT_NE(before, after.inode);
  EXPECT_EQ(0640u, after.mode);
  EXPECT_EQ(65534u, after.owner);
  EXPECT_EQ(65534u, after.group);
  EXPECT_TRUE(Others(work.Path(), {"song.mp3"}).empty());
}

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

// The constructor resolves the link first, so the new version is built in the folder of the real
// file and renamed over it there. Renaming over the link's own name would turn the link into a
// plain file and leave the real one old.
TEST_F(TempFileTest, ReplacementThroughALinkReplacesWhatItPointsTo) {
  testhelpers::TTempFolder work, elsewhere;
  const std::string target = elsewhere.File("real.mp3");
  const std::string link = work.File("link.mp3");
  testhelpers::WriteBytes(target, {'o', 'l', 'd'});
  fs::create_symlink(target, link);
  Replace(link, {'n', 'e', 'w', '!'});
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ((Bytes{'n', 'e', 'w', '!'}), testhelpers::ReadBytes(target));
  EXPECT_TRUE(Others(work.Path(), {"link.mp3"}).empty());
  EXPECT_TRUE(Others(elsewhere.Path(), {"real.mp3"}).empty());
}

TEST_F(TempFileTest, FileWithSeveralNamesIsOverwrittenSoAllNamesSeeIt) {
  testhelpers::TTempFolder work;
  const std::string path = work.File("a.mp3");
  const std::string second = work.File("b.mp3");
  // Over 100 old bytes, the 5000 make Reserve add 4900 zeros before the copy starts; the 10 need
  // TruncateHere to cut the 90 old bytes left behind them.
  for (const Bytes& next : {Bytes(5000, 'L'), Bytes(10, 's')}) {  // longer, then shorter
    testhelpers::WriteBytes(path, Bytes(100, 'o'));
    // create_hard_link throws on an existing name, so the link of the previous round has to go; in
    // the first round there is nothing to remove.
    fs::remove(second);
    fs::create_hard_link(path, second);
    const uint64_t before = StatusOf(path).inode;
    Replace(path, next);
    // The same inode shows that the copy path was taken; a rename would have left b.mp3 with the
    // old content.
    EXPECT_EQ(before, StatusOf(path).inode);
    EXPECT_EQ(next, testhelpers::ReadBytes(second));
    EXPECT_TRUE(Others(work.Path(), {"a.mp3", "b.mp3"}).empty());
  }
}

TEST_F(TempFileTest, ReplacementIsForPlainFilesOnly) {
  testhelpers::TTempFolder work;
  const std::string device = work.File("zero.mp3");
  fs::create_symlink("/dev/zero", device);
  // Braces are needed: TReplacementFile(device); would declare a variable named device. The check
  // for a plain file runs before the base class creates anything, so no ".part" is left behind.
  EXPECT_THROW(TReplacementFile{device}, platform::EStreamError);
  EXPECT_THROW(TReplacementFile{work.File("missing.mp3")}, platform::EStreamError);
  EXPECT_TRUE(Others(work.Path(), {"zero.mp3"}).empty());
}

// ------------------------------------------------------------------ what a killed run left

namespace {

using TOutcome = TClearedTemporary::TOutcome;

// Builds the name the writer itself uses for an existing file: the folder comes from the resolved
// path, while the hash depends on the inode, so `path` may be any name of the file.
std::string Beside(const std::string& path, const char* kind) {
  return TagTempFileName(platform::ExtractFilePath(platform::ResolvedPath(path)), path, kind);
}

// What a copy of `next` into `path`, stopped after its first `copied`
// bytes, leaves: `copy` waiting with the record of the file's old version,
// and the file with the room for the longer version and those bytes.
void LeaveCutCopy(const std::string& path, const std::string& copy, const Bytes& next,
                  size_t copied) {
  {
    platform::TFileStream original(path, platform::TFileMode::fmOpenRead);
    const TCopyRecord record = TCopyRecord::Of(original, static_cast<int64_t>(next.size()));
    platform::TFileStream waiting(copy, platform::TFileMode::fmCreateNew);
    waiting.WriteBuffer(next.data(), next.size());
    record.AppendTo(waiting);
  }
  Bytes cut = testhelpers::ReadBytes(path);
  cut.resize(std::max(cut.size(), next.size()), 0);
  std::copy(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(copied), cut.begin());
  platform::TFileStream file(path, platform::TFileMode::fmOpenReadWrite);
  file.WriteBuffer(cut.data(), cut.size());
}

}  // namespace

// Killed while copying the new version into a file with two names: the
// file is cut, the new version waits beside it. A new write is refused
// until a later run has finished the copy.
TEST_F(TempFileTest, InterruptedCopyIsFinishedByALaterRun) {
  testhelpers::TTempFolder work;
  const std::string path = work.File("a.mp3");
  const std::string second = work.File("b.mp3");
  Bytes next(9000, 'n');
  next[100] = 'x';
  testhelpers::WriteBytes(path, Bytes(5000, 'o'));
  fs::create_hard_link(path, second);
  LeaveCutCopy(path, Beside(path, kCopyKind), next, 4096);
  EXPECT_THROW(TReplacementFile{path}, platform::EStreamError);

  const auto cleared = ClearUpTagTemporaries(second);
  ASSERT_EQ(1u, cleared.size());
  EXPECT_EQ(Beside(path, kCopyKind), cleared[0].path);
  EXPECT_EQ(TOutcome::Finished, cleared[0].outcome) << cleared[0].detail;
  EXPECT_EQ(next, testhelpers::ReadBytes(second));
  EXPECT_TRUE(Others(work.Path(), {"a.mp3", "b.mp3"}).empty());
  EXPECT_TRUE(ClearUpTagTemporaries(path).empty());
}

// A waiting copy that no longer fits its file (the file was changed since
// the copy stopped, or another file has its identity now, or the copy says
// nothing of the old version) is never copied in: it is kept aside, the new
// version alone, under a name no run takes again, and the file stays.
TEST_F(TempFileTest, CopyThatNoLongerFitsIsKeptAside) {
  testhelpers::TTempFolder work;
  const std::string path = work.File("a.mp3");
  const Bytes next(9000, 'n');
  Bytes retitled(5000, 'o');
  retitled[10] = 't';
  const struct {
    const char* what;
    bool recorded;
    Bytes since;  // the file when the copy is looked at; empty: as the stop left it
  } cases[] = {
      {"changed since", true, Bytes(9000, 'c')},
      {"restored from elsewhere and given a title", true, retitled},
      {"no record", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testhelpers::WriteBytes(path, Bytes(5000, 'o'));
    const std::string copy = Beside(path, kCopyKind);
    if (c.recorded) {
      LeaveCutCopy(path, copy, next, 0);
    } else {
      testhelpers::WriteBytes(copy, next);
    }
    if (!c.since.empty()) testhelpers::WriteBytes(path, c.since);
    const Bytes before = testhelpers::ReadBytes(path);

    const auto cleared = ClearUpTagTemporaries(path);
    ASSERT_EQ(1u, cleared.size());
    EXPECT_EQ(TOutcome::KeptAside, cleared[0].outcome) << cleared[0].detail;
    const std::string kept = copy.substr(0, copy.size() - 5) + ".kept";
    EXPECT_EQ(kept, cleared[0].detail);
    EXPECT_EQ(before, testhelpers::ReadBytes(path));
    EXPECT_EQ(next, testhelpers::ReadBytes(kept));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(ClearUpTagTemporaries(path).empty());
    fs::remove(kept);
  }
  // One kept earlier stays, and the next goes beside it.
  testhelpers::WriteBytes(path, Bytes(5000, 'o'));
  const std::string copy = Beside(path, kCopyKind);
  const std::string first = copy.substr(0, copy.size() - 5) + ".kept";
  testhelpers::WriteBytes(first, {'1'});
  testhelpers::WriteBytes(copy, next);
  const auto cleared = ClearUpTagTemporaries(path);
  ASSERT_EQ(1u, cleared.size());
  EXPECT_EQ(copy.substr(0, copy.size() - 5) + "-2.kept", cleared[0].detail);
  EXPECT_EQ((Bytes{'1'}), testhelpers::ReadBytes(first));
}

// Under the names of the temporaries of a file, anyone who may write its
// folder can put something: a link (the names follow from the file's
// identity), or a file of their own. It is neither opened nor removed.
TEST_F(TempFileTest, WhatIsNotTheUsersOwnFileIsLeftAlone) {
  testhelpers::TTempFolder work, elsewhere;
  const std::string path = work.File("a.mp3");
  const std::string bait = elsewhere.File("bait");
  const Bytes song(5000, 'o');
  testhelpers::WriteBytes(path, song);
  fs::create_hard_link(path, work.File("b.mp3"));
  const std::string copy = Beside(path, kCopyKind);
  const std::string part = Beside(path, kPartKind);
  for (const char* what : {"a link", "another user's file"}) {
    SCOPED_TRACE(what);
    testhelpers::WriteBytes(bait, {'b', 'a', 'i', 't'});
    if (std::string(what) == "a link") {
      fs::create_symlink(bait, copy);
      fs::create_symlink(bait, part);
    } else {
      testhelpers::WriteBytes(copy, {'b', 'a', 'i', 't'});
      testhelpers::WriteBytes(part, {'b', 'a', 'i', 't'});
      ASSERT_EQ(0, testhelpers::RunTool({"chown", "65534:65534", copy, part}).status);
    }
    const auto found = FindTagTemporaries(path);
    ASSERT_EQ(2u, found.size());
    for (const auto& f : found) EXPECT_FALSE(f.ours) << f.path;
    const auto cleared = ClearUpTagTemporaries(path);
    ASSERT_EQ(2u, cleared.size());
    for (const auto& c : cleared) EXPECT_EQ(TOutcome::NotOurs, c.outcome) << c.path;
    EXPECT_TRUE(fs::exists(fs::symlink_status(copy)));
    EXPECT_TRUE(fs::exists(fs::symlink_status(part)));
    EXPECT_EQ(song, testhelpers::ReadBytes(path));
    EXPECT_EQ((Bytes{'b', 'a', 'i', 't'}), testhelpers::ReadBytes(bait));
    // What is there is no copy of a write waiting: a write goes on where it
    // may take the name it needs from a link, and is refused where another
    // user's file has it.
    if (std::string(what) == "a link") {
      EXPECT_NO_THROW(TReplacementFile{work.File("b.mp3")});
    } else {
      EXPECT_THROW(TReplacementFile{work.File("b.mp3")}, platform::EStreamError);
      fs::remove(part);
    }
    EXPECT_EQ((Bytes{'b', 'a', 'i', 't'}), testhelpers::ReadBytes(bait));
    fs::remove(copy);
  }
}

TEST_F(TempFileTest, UnfinishedVersionsAndParkedAudioAreRemovedAndTold) {
  testhelpers::TTempFolder work;
  const std::string path = work.File("a.mp3");
  const std::string other = work.File("b.mp3");
  testhelpers::WriteBytes(path, {'o', 'l', 'd'});
  testhelpers::WriteBytes(other, {'o', 'l', 'd'});
  const std::string part = Beside(path, kPartKind);
  const std::string parked = TagTempFileName(FDir.Folder(), path, kAudioKind);
  testhelpers::WriteBytes(part, Bytes(100, 'p'));
  testhelpers::WriteBytes(parked, Bytes(100, 'a'));
  testhelpers::WriteBytes(Beside(other, kPartKind), Bytes(100, 'p'));

  const auto found = FindTagTemporaries(path);
  ASSERT_EQ(2u, found.size());
  EXPECT_EQ(part, found[0].path);
  EXPECT_EQ(parked, found[1].path);
  EXPECT_TRUE(fs::exists(part)) << "finding changes nothing";
  auto cleared = ClearUpTagTemporaries(path);
  ASSERT_EQ(2u, cleared.size());
  EXPECT_EQ(part, cleared[0].path);
  EXPECT_EQ(parked, cleared[1].path);
  for (const auto& c : cleared) {
    EXPECT_EQ(TOutcome::Removed, c.outcome);
    EXPECT_EQ("", c.detail);
    EXPECT_FALSE(fs::exists(c.path));
  }
  EXPECT_EQ((Bytes{'o', 'l', 'd'}), testhelpers::ReadBytes(path));
  EXPECT_TRUE(fs::exists(Beside(other, kPartKind))) << "another file's leftover stays";
}

// ------------------------------------------------------------------ folders that take no new file

namespace {

// A folder in which not even root may create a file (the immutable flag),
// while the files in it may still be written; opened again when the object
// goes, so that it can be removed.
class TClosedFolder {
 public:
  explicit TClosedFolder(const std::string& path) : FPath(path) {
    FClosed = testhelpers::RunTool({"chattr", "+i", path}).status == 0;
  }
  ~TClosedFolder() {
    if (FClosed) testhelpers::RunTool({"chattr", "-i", FPath});
  }
  TClosedFolder(const TClosedFolder&) = delete;
  TClosedFolder& operator=(const TClosedFolder&) = delete;
  bool Closed() const { return FClosed; }

 private:
  std::string FPath;
  bool FClosed = false;
};

constexpr char kCannotClose[] = "the immutable flag needs root and a file system that has it";

}  // namespace

// The user may write the file but not its folder: the new version is built
// in the state folder and copied into the file, which keeps its identity.
TEST_F(TempFileTest, FolderTakingNoNewFileGetsTheNewVersionFromTheStateFolder) {
  testhelpers::TTempFolder work, state;
  FEnvironment.Set("XDG_STATE_HOME", state.Path());
  const std::string fallback = state.Folder() + "sondrel/";
  const std::string path = work.File("song.mp3");
  for (const Bytes& next : {Bytes(5000, 'L'), Bytes(10, 's')}) {  // longer, then shorter
    testhelpers::WriteBytes(path, Bytes(100, 'o'));
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const TStatus before = StatusOf(path);
    TClosedFolder closed(work.Path());
    if (!closed.Closed()) GTEST_SKIP() << kCannotClose;
    {
      platform::TFileStream original(path, platform::TFileMode::fmOpenReadWrite);
      TReplacementFile replacement(path);
      EXPECT_EQ(TagTempFileName(fallback, path, kPartKind), replacement.FileName());
      replacement.Stream().WriteBuffer(next.data(), next.size());
      EXPECT_EQ(Bytes(100, 'o'), testhelpers::ReadBytes(path));
      replacement.Commit(original);
    }
    EXPECT_EQ(next, testhelpers::ReadBytes(path));
    const TStatus after = StatusOf(path);
    EXPECT_EQ(before.inode, after.inode);
    EXPECT_EQ(0640u, after.mode);
    EXPECT_TRUE(Others(fallback, {}).empty());
    EXPECT_TRUE(Others(work.Path(), {"song.mp3"}).empty());
  }
}

// Only a folder that refuses new files for lack of permission sends the new
// version elsewhere, and only where the user's state folder can take it.
TEST_F(TempFileTest, NewVersionGoesElsewhereOnlyForAFolderThatRefusesIt) {
  testhelpers::TTempFolder work, state;
  const std::string blocker = work.File("blocker");
  testhelpers::WriteBytes(blocker, {1});
  struct TCase {
    const char* what;
    bool closed;
    std::optional<std::string> stateHome, home;
    const char* says;
  };
  const TCase cases[] = {
      {"a folder in the way of the new version's name", false, state.Path(), "/root",
       "Cannot create a temporary file"},
      {"no state folder known", true, std::nullopt, std::nullopt, "Operation not permitted"},
      {"the state folder cannot be made", true, blocker, "/root", "Operation not permitted"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = work.File(c.what);
    fs::create_directory(folder);
    const std::string path = folder + "/song.mp3";
    testhelpers::WriteBytes(path, {'o', 'l', 'd'});
    if (!c.closed) fs::create_directory(TagTempFileName(folder + "/", path, kPartKind));
    FEnvironment.Set("XDG_STATE_HOME", c.stateHome);
    FEnvironment.Set("HOME", c.home);
    TClosedFolder closed(folder);
    if (c.closed && !closed.Closed()) GTEST_SKIP() << kCannotClose;
    try {
      TReplacementFile replacement(path);
      ADD_FAILURE() << "made " << replacement.FileName();
    } catch (const platform::EStreamError& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.says)) << e.what();
    }
    EXPECT_EQ((Bytes{'o', 'l', 'd'}), testhelpers::ReadBytes(path));
    EXPECT_TRUE(Others(state.Path(), {}).empty());
  }
}

// Killed while the new version built in the state folder was being copied
// into the file: a later run finishes the copy and removes an unfinished
// version left there.
TEST_F(TempFileTest, InterruptedCopyFromTheStateFolderIsFinishedByALaterRun) {
  testhelpers::TTempFolder work, state;
  FEnvironment.Set("XDG_STATE_HOME", state.Path());
  const std::string fallback = state.Folder() + "sondrel/";
  fs::create_directory(fallback);
  const std::string path = work.File("a.mp3");
  const Bytes next(3000, 'n');
  testhelpers::WriteBytes(path, Bytes(12000, 'o'));
  const std::string copy = TagTempFileName(fallback, path, kCopyKind);
  const std::string part = TagTempFileName(fallback, path, kPartKind);
  LeaveCutCopy(path, copy, next, next.size());  // stopped before the end was cut off
  testhelpers::WriteBytes(part, Bytes(10, 'p'));
  EXPECT_THROW(TReplacementFile{path}, platform::EStreamError);

  const auto cleared = ClearUpTagTemporaries(path);
  ASSERT_EQ(2u, cleared.size());
  EXPECT_EQ(copy, cleared[0].path);
  EXPECT_EQ(TOutcome::Finished, cleared[0].outcome) << cleared[0].detail;
  EXPECT_EQ(part, cleared[1].path);
  EXPECT_EQ(TOutcome::Removed, cleared[1].outcome);
  EXPECT_EQ(next, testhelpers::ReadBytes(path));
  EXPECT_TRUE(Others(fallback, {}).empty());
  EXPECT_TRUE(Others(work.Path(), {"a.mp3"}).empty());
}

/*
 * Exercises the Windows file, folder, stream and held-file functions on real files in temporary
 * folders, so the results come from the system itself. What one function does is checked through
 * another: folders made by ForceDirectories are looked up and listed, bytes written by a stream
 * are measured or read back. Streams that write a file sit in a scope of their own, so that they
 * end before the file is queried, moved or deleted. The table of system calls behind RenameFile
 * outlives a test, so the test that swaps it has to put it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "helpers/temp_folder_win32.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/held_file.h"
#include "platform/paths.h"
#include "platform/stream.h"

namespace platform {
namespace {

using testhelpers::TWinTempFolder;
using testhelpers::WriteFileAt;

TEST(FilesWin32, FoldersWithParentsAttributesAndDeletion) {
  TWinTempFolder dir;
  // None of the three levels exists yet, so a single call has to make the parents before the
  // child.
  const std::string deep = dir.File("\xC3\x84rger\\Hörbücher\\Teil 1");
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(FolderExists(deep + "\\"));
  const std::string file = deep + "\\Kapitel \xC3\xBC.mp3";
  ASSERT_TRUE(WriteFileAt(file, "12345"));
  ASSERT_TRUE(
      ::SetFileAttributesW(Widen(file).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  // DeleteFileW refuses a read-only file, which is why MakeWritable has to come before the
  // deletion that succeeds.
  EXPECT_FALSE(DeleteFileAt(file));
  EXPECT_TRUE(MakeWritable(file));
  // MakeWritable sets FILE_ATTRIBUTE_NORMAL in place of all the attributes, so the hidden one goes
  // along with the read-only one.
  EXPECT_EQ(
      ::GetFileAttributesW(Widen(file).c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
      0u);
  EXPECT_EQ(FileSizeOf(file), 5);
  // A folder gives -1 and not 0, since 0 is the size of an empty file.
  EXPECT_EQ(FileSizeOf(deep), -1);
  EXPECT_TRUE(DeleteFileAt(file));
  EXPECT_FALSE(FileExists(file));
}

// Paths beyond the old 260-character limit work in every file function.
TEST(FilesWin32, AbsolutePathsLongerThanMaxPath) {
  TWinTempFolder dir;
  std::string deep = dir.Path();
  // The size counts UTF-8 bytes: a round adds 33 of them (34 from i = 10 on), but three fewer
  // characters, as each umlaut takes two bytes. At 400 bytes the path is thus still well beyond
  // 260 characters, while each single name stays short enough for the file system.
  for (int i = 0; deep.size() < 400; ++i)
    deep += "Ordner mit langem Namen \xC3\xA4\xC3\xB6\xC3\xBC " + std::to_string(i) + "\\";
  ASSERT_GT(deep.size(), static_cast<size_t>(MAX_PATH));
  ASSERT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(FolderExists(deep));
  const std::string file = deep + "Stück.mp3";
  {
    TFileStream s(file, TFileMode::fmCreate);
    s.WriteBuffer("abc", 3);
  }
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(FileSizeOf(file), 3);
  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(ListFolder(deep, entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Name, "Stück.mp3");
  EXPECT_TRUE(MakeWritable(file));
  EXPECT_TRUE(DeleteFileAt(file));
  EXPECT_FALSE(FileExists(file));
}

// Names ending in a dot or a blank, legal on NTFS and common on shares
// written from other systems, reach every file function as spelled: the
// plain form of such a path names another file or none.
TEST(FilesWin32, NamesEndingInADotOrABlank) {
  TWinTempFolder dir;
  const std::string book = dir.File("Buch Ende.\\");
  const std::string cd = book + "CD 1.\\";
  ASSERT_TRUE(ForceDirectories(cd));
  ASSERT_TRUE(ForceDirectories(dir.File("Leer ")));
  EXPECT_TRUE(FolderExists(cd));
  // Windows drops a final dot from a plain path. Had the folder been made through one, it would be
  // found here under the shortened name.
  EXPECT_FALSE(FolderExists(dir.File("Buch Ende")));
  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(ListFolder(dir.Path(), entries));
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.Name);
  // Sorted here, so that the check does not hang on the order ListFolder gives.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Buch Ende.", "Leer "}));

  const std::string file = dir.File("Leer \\Kapitel 1. ");
  {
    TFileStream s(file, TFileMode::fmCreate);
    s.WriteBuffer("abcd", 4);
  }
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(dir.File("Leer \\Kapitel 1")));
  EXPECT_EQ(FileSizeOf(file), 4);
  const std::string resolved = ResolvedPath(file);
  // "Leer \Kapitel 1. " has 17 characters; a shorter result would make the subtraction in the next
  // line wrap around.
  ASSERT_GT(resolved.size(), 17u);
  EXPECT_EQ(resolved.substr(resolved.size() - 17), "Leer \\Kapitel 1. ");
  // The folder "neu" was not made: the part of a path that does not exist is kept as spelled,
  // behind the resolved part that does.
  EXPECT_EQ(ResolvedFolder(cd + "neu\\").substr(dir.Path().size()), "Buch Ende.\\CD 1.\\neu\\");
  TFileId id;
  EXPECT_TRUE(GetFileId(file, id));
  EXPECT_TRUE(MakeWritable(file));
  const std::string moved = cd + "x.mp3.";
  ASSERT_TRUE(RenameFile(file, moved));
  // Only the case of the letters differs, so both spellings have to lead to one file identity.
  EXPECT_TRUE(SameFile(moved, cd + "X.MP3."));
  TFolder open, sub;
  ASSERT_TRUE(open.Open(book));
  // The subfolder is opened by its bare name; its final dot has to survive the joining with the
  // parent's path too.
  ASSERT_TRUE(sub.OpenSub(open, "CD 1."));
  ASSERT_TRUE(sub.List(entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Name, "x.mp3.");
  EXPECT_TRUE(DeleteFileAt(moved));
  EXPECT_FALSE(FileExists(moved));

  THeldFile held;
  ASSERT_TRUE(held.Create(cd + ".sondrel-1.tmp"));
  // While `held` has the file, RemoveUnheld must refuse it; after Release the same call removes
  // it.
  EXPECT_FALSE(RemoveUnheld(cd + ".sondrel-1.tmp"));
  held.Release();
  EXPECT_TRUE(RemoveUnheld(cd + ".sondrel-1.tmp"));
  EXPECT_TRUE(FolderWritable(dir.File("Leer ")));
}

// Asked by making a file there, which leaves nothing behind.
TEST(FilesWin32, FolderWritableMakesAndRemovesAProbe) {
  TWinTempFolder dir;
  const std::string fresh = dir.File("Neu \xC3\xA4");
  ASSERT_TRUE(ForceDirectories(fresh));
  EXPECT_TRUE(FolderWritable(fresh));
  // The delimiter at the end is optional: FolderWritable adds it where it is missing.
  EXPECT_TRUE(FolderWritable(fresh + "\\"));
  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(ListFolder(fresh, entries));
  // The probe is opened with FILE_FLAG_DELETE_ON_CLOSE and goes with its handle. The message, and
  // with it front(), is evaluated only when the check fails, that is when there is an entry.
  EXPECT_TRUE(entries.empty()) << entries.front().Name;

  EXPECT_FALSE(FolderWritable(dir.File("fehlt")));
  EXPECT_FALSE(FolderWritable(dir.File("fehlt\\tiefer\\")));
  // Asking about a missing folder must not create it.
  EXPECT_FALSE(FolderExists(dir.File("fehlt")));
  ASSERT_TRUE(WriteFileAt(dir.File("datei"), "x"));
  EXPECT_FALSE(FolderWritable(dir.File("datei")));
  EXPECT_FALSE(FolderWritable(""));
}

// NTFS refuses to let MoveFileExW replace a read-only file; wine does not,
// so the move here refuses as NTFS does. An existing read-only output is
// replaced all the same: its attribute is cleared first.
int MoveAsNtfs(const wchar_t* from, const wchar_t* to, unsigned long flags) {
  const DWORD attributes = ::GetFileAttributesW(to);
  // A missing target gives INVALID_FILE_ATTRIBUTES, which has every bit set, the read-only one
  // included; it is ruled out first so that a move to a new name goes through.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return ::MoveFileExW(from, to, flags);
}

TEST(FilesWin32, RenameReplacesAReadOnlyFile) {
  TWinTempFolder dir;
  const std::string from = dir.File(".sondrel-0.tmp");
  const std::string to = dir.File("x.mp3");
  // Both texts are three bytes long, so only the content read back tells which file ended up under
  // the name.
  for (const auto& [name, text] : {std::pair{from, "neu"}, std::pair{to, "alt"}}) {
    TFileStream f(name, TFileMode::fmCreate);
    f.WriteBuffer(text, 3);
  }
  ASSERT_TRUE(::SetFileAttributesW(Widen(to).c_str(), FILE_ATTRIBUTE_READONLY));
  const TRenameCalls real =
      SetRenameCalls({::GetFileAttributesW, ::SetFileAttributesW, MoveAsNtfs});
  const bool renamed = RenameFile(from, to);
  // Put back before the first assertion on the result: a failing ASSERT leaves the test at once,
  // and later tests would go on with MoveAsNtfs.
  SetRenameCalls(real);
  ASSERT_TRUE(renamed);
  TFileStream f(to, TFileMode::fmOpenRead);
  char text[3] = {};
  f.ReadBuffer(text, 3);
  EXPECT_EQ(std::string(text, 3), "neu");
  EXPECT_FALSE(FileExists(from));
}

// A link (a reparse point) under a temporary's name is no file of the
// user's: not opened, not removed, its target untouched.
TEST(FilesWin32, ALinkIsNotTheUsersOwnFile) {
  TWinTempFolder dir;
  const std::string target = dir.File("victim");
  ASSERT_TRUE(WriteFileAt(target, "not to be touched"));
  const std::string link = dir.File("TagTemp-x.copy");
  // Where the system makes one for this user (wine answers success and
  // makes none).
  ::CreateSymbolicLinkW(Widen(link).c_str(), Widen(target).c_str(), 0);
  // The name is looked up because the result of the call above does not prove that a link was
  // made.
  if (!NameExists(link)) GTEST_SKIP() << "no symbolic link could be made here";
  EXPECT_TRUE(NameExists(link));
  EXPECT_TRUE(IsLink(link));
  EXPECT_FALSE(OwnPlainFile(link));
  EXPECT_THROW(TFileStream(link, TFileMode::fmOpenOwn), EStreamError);
  EXPECT_FALSE(RemoveUnheld(link));
  EXPECT_TRUE(NameExists(link));
  TFileStream victim(target, TFileMode::fmOpenRead);
  // "not to be touched" is 17 bytes long: the refused opening and removal neither emptied nor cut
  // the file behind the link.
  EXPECT_EQ(victim.GetSize(), 17);
  EXPECT_TRUE(OwnPlainFile(target));
  EXPECT_FALSE(IsLink(target));
}

TEST(FilesWin32, DeviceNames) {
  // "aux .log" is cut at its first dot to "aux ", loses the blank and matches in any letter case;
  // a path starting with "\\.\" is a device whatever follows.
  for (const char* name : {"NUL", "nul.log", "CON", "con.txt", "c:\\logs\\COM1.log", "LPT9",
                           "aux .log", "\\\\.\\COM3"})
    EXPECT_TRUE(IsDevice(name)) << name;
  // Near misses: "COM10" has one digit too many, "LPT0" lies outside 1 to 9, "nul" is here a
  // folder above the file or stands behind the dot, and an empty name is none.
  for (const char* name :
       {"null.log", "console.log", "c:\\nul\\x.log", "COM10.log", "LPT0", "log.nul", ""})
    EXPECT_FALSE(IsDevice(name)) << name;
}

}  // namespace
}  // namespace platform

/*
 * Checks the file stream against the real file system, in a temporary folder made for each test.
 * The tests cover what other openers may do while a stream is alive, positioned writes and
 * truncation read back through a second stream, and which opens must throw. Raw Win32 calls play
 * the other program, so the sharing rules are tested from outside the stream.
 */
#include <gtest/gtest.h>

#include "helpers/temp_folder_win32.h"
#include "platform/stream.h"

namespace platform {
namespace {

using testhelpers::TWinTempFolder;
using testhelpers::WriteFileAt;

// Another program opening the file while one of ours is open.
bool OthersCanOpen(const std::string& path, DWORD access) {
  // Shares everything itself, so a refusal comes from the sharing mode of the stream already open,
  // not from this call's own.
  THandle h(::CreateFileW(Widen(path).c_str(), access,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return h.Valid();
}

TEST(StreamWin32, OthersMayReadButNotWriteRenameOrRemoveWhileAFileIsOpen) {
  TWinTempFolder dir;
  const std::string path = dir.File("geteilt.mp3");
  ASSERT_TRUE(WriteFileAt(path, "0123456789"));
  for (TFileMode mode : {TFileMode::fmOpenRead, TFileMode::fmOpenReadWrite, TFileMode::fmCreate}) {
    TFileStream s(path, mode);
    EXPECT_TRUE(OthersCanOpen(path, GENERIC_READ)) << static_cast<int>(mode);
    EXPECT_FALSE(OthersCanOpen(path, GENERIC_WRITE)) << static_cast<int>(mode);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Nor can the file be taken away from under the stream.
    EXPECT_FALSE(::MoveFileExW(Widen(path).c_str(), Widen(path + ".weg").c_str(), 0))
        << static_cast<int>(mode);
    EXPECT_FALSE(::DeleteFileW(Widen(path).c_str())) << static_cast<int>(mode);
  }
  // Each stream ended with its loop pass, so writing is allowed again.
  EXPECT_TRUE(OthersCanOpen(path, GENERIC_WRITE));
}

TEST(StreamWin32, ReadWriteTruncateThroughTheHandle) {
  TWinTempFolder dir;
  const std::string path = dir.File("daten.bin");
  {
    TFileStream s(path, TFileMode::fmCreate);
    std::string big(200000, 'a');
    s.WriteBuffer(big.data(), big.size());
    s.SetPosition(100000);
    s.WriteBuffer("XYZ", 3);
    // The cut follows the position, not the last write: 200000 bytes shrink to 150000.
    s.SetPosition(150000);
    EXPECT_TRUE(s.TruncateHere());
    EXPECT_EQ(s.GetSize(), 150000);
  }
  TFileStream r(path, TFileMode::fmOpenRead);
  EXPECT_EQ(r.GetSize(), 150000);
  char buf[5];
  // Starts one byte before the overwritten part: an 'a' at 99999, XYZ at 100000 to 100002, then
  // 'a' again.
  r.SetPosition(99999);
  ASSERT_EQ(r.Read(buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 5), "aXYZa");
  // Only bytes 149998 and 149999 are left, so a request for 5 gives 2.
  r.SetPosition(149998);
  EXPECT_EQ(r.Read(buf, 5), 2u);
  EXPECT_EQ(r.Write("q", 1), 0u);  // opened for reading only
}

TEST(StreamWin32, ExclusiveCreationAndOpenErrors) {
  TWinTempFolder dir;
  const std::string path = dir.File("TagTemp.t00");
  { TFileStream first(path, TFileMode::fmCreateNew); }
  // The first stream is already closed, so it is the file's existence that makes this fail, not a
  // sharing conflict.
  EXPECT_THROW(TFileStream(path, TFileMode::fmCreateNew), EStreamError);
  EXPECT_THROW(TFileStream(dir.File("fehlt.mp3"), TFileMode::fmOpenRead), EStreamError);
  // A folder can't be opened as a file.
  EXPECT_THROW(TFileStream(dir.Path(), TFileMode::fmOpenRead), EStreamError);
  try {
    TFileStream(dir.File("fehlt.mp3"), TFileMode::fmOpenReadWrite);
    FAIL() << "no error";
  } catch (const EStreamError& e) {
    // The message has to name the file that failed.
    EXPECT_NE(std::string(e.what()).find("fehlt.mp3"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace platform

#include <gtest/gtest.h>

#include "helpers/temp_folder_win32.h"
#include "platform/files.h"
#include "platform/held_file.h"
#include "platform/paths.h"

namespace platform {
namespace {

using testhelpers::TWinTempFolder;

// The encoder's file is hidden while it is held and made plain on release,
// so the output it becomes is not hidden. (Without a leading dot: wine
// shows such names hidden whatever their attributes.)
TEST(HeldFileWin32, HeldFileIsHiddenUntilReleased) {
  TWinTempFolder dir;
  const std::string name = dir.File("sondrel-0.tmp");
  THeldFile held;
  ASSERT_TRUE(held.Create(name));
  EXPECT_TRUE(::GetFileAttributesW(Widen(name).c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(RemoveUnheld(name));
  held.Release();
  EXPECT_FALSE(::GetFileAttributesW(Widen(name).c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(RemoveUnheld(name));
  EXPECT_FALSE(FileExists(name));

  // A terminating signal removes a held file all the same.
  ASSERT_TRUE(held.Create(name));
  EXPECT_TRUE(DeleteFileAt(name));
  held.Release();
  EXPECT_FALSE(FileExists(name));
}

}  // namespace
}  // namespace platform

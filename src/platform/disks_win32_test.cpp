#include <gtest/gtest.h>

#include "platform/disks.h"
#include "platform/files.h"
#include "platform/places.h"

namespace platform {
namespace {

TEST(DisksWin32, MountPointIsTheDrivePartInUpperCase) {
  EXPECT_EQ(MountPoint("c:\\musik\\a.mp3"), "C:");
  EXPECT_EQ(MountPoint("\\\\server\\share\\musik\\a.mp3"), "\\\\SERVER\\SHARE");
  EXPECT_EQ(MountPoint("\xC3\xA4rger"), "");
}

TEST(DisksWin32, TemporaryFolderAndDriveQueries) {
  const std::string temp = TempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(FolderExists(temp));
  const uint32_t cluster = ClusterSize(temp + "x.mp3");
  EXPECT_GT(cluster, 0u);
  EXPECT_EQ(cluster & (cluster - 1), 0u) << cluster;
  EXPECT_GT(FreeBytes(temp + "nicht\\da\\x.mp3"), 0);
  // A drive that does not exist fails quietly (no dialog).
  EXPECT_EQ(FreeBytes("q:\\x.mp3"), -1);
  EXPECT_EQ(ClusterSize("q:\\x.mp3"), 0u);
  EXPECT_GT(ClusterSize("relativ.mp3"), 0u);  // relative: the current drive
}

}  // namespace
}  // namespace platform

/*
 * Checks how many processors the program may use on Linux, from two sides. The affinity tests
 * narrow the calling thread's real mask and compare UsableProcessors with the number of bits left
 * set. The control group tests never touch the real hierarchy: they write quota files below a
 * temporary folder and pass it to CgroupProcessors as the root, with hand-written mount and group
 * texts.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "helpers/temp_folder.h"
#include "platform/processors.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The mask of the calling thread, given back at the end of the test.
class AffinityTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::sched_getaffinity(0, sizeof FBefore, &FBefore), 0); }
  // The mask outlives the test on this thread, so a narrowed one would distort whatever runs on it
  // next.
  void TearDown() override { ::sched_setaffinity(0, sizeof FBefore, &FBefore); }
  cpu_set_t FBefore;
};

TEST_F(AffinityTest, ProcessorsOutsideTheMaskAreNotCounted) {
  if (CPU_COUNT(&FBefore) < 2) GTEST_SKIP() << "this machine gives the test a single processor";
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int i = 0; i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, &FBefore)) {
      CPU_SET(i, &one);
      break;
    }
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableProcessors(), 1);

  cpu_set_t two = one;
  // Searching from the top finds a second processor, which the skip above guarantees: a mask of 0
  // to 3 gives first {0}, then {0, 3}.
  for (int i = CPU_SETSIZE - 1; i >= 0; --i) {
    if (CPU_ISSET(i, &FBefore) && !CPU_ISSET(i, &one)) {
      CPU_SET(i, &two);
      break;
    }
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
  EXPECT_EQ(UsableProcessors(), 2);
}

// An ofstream makes no folders, hence the first step; the temporary stream closes with its
// statement, so the text is readable on return.
void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// Control groups laid out below a folder of the test, as the system mounts them.
TEST(CgroupProcessors, TheTightestQuotaOfTheGroupAndTheGroupsAboveIt) {
  const testhelpers::TTempFolder folder("sondrel-cgroups");
  const std::string root = folder.Path();
  const std::string mountinfo = "36 27 0:32 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n";
  const std::string v2 = "0::/dienst/lauf\n";
  struct TCase {
    const char* name;
    const char* top;  // cpu.max of /dienst
    const char* own;  // cpu.max of /dienst/lauf
    std::optional<int32_t> processors;
  } cases[] = {
      {"no limit anywhere", "max 100000\n", "max 100000\n", std::nullopt},
      {"its own group's", "max 100000\n", "200000 100000\n", 2},
      {"the group above it", "150000 100000\n", "max 100000\n", 2},
      {"the tighter of both", "400000 100000\n", "50000 100000\n", 1},
      {"a file that is not there", nullptr, "300000 100000\n", 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the case lacking the upper file would still find the one written by the case
    // before it.
    fs::remove_all(root + "/sys");
    fs::create_directories(root + "/sys/fs/cgroup/dienst/lauf");
    if (c.top) Write(root + "/sys/fs/cgroup/dienst/cpu.max", c.top);
    Write(root + "/sys/fs/cgroup/dienst/lauf/cpu.max", c.own);
    EXPECT_EQ(CgroupProcessors(mountinfo, v2, root), c.processors);
  }
  // The last case's quota files are still in place, so the missing mount alone accounts for the
  // empty result.
  EXPECT_EQ(CgroupProcessors("", v2, root), std::nullopt) << "no hierarchy mounted";
}

TEST(CgroupProcessors, VersionOneAndAContainersOwnRoot) {
  const testhelpers::TTempFolder folder("sondrel-cgroups");
  const std::string root = folder.Path();
  // The cpu controller of version 1 beside an empty version 2; the mount
  // shows the container's group as its root, and its path has a blank.
  const std::string mountinfo =
      "37 36 0:33 /docker/abc /sys/fs/cgroup/cpu\\040x rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
      "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
  // Taking the mount's root /docker/abc off the group's path leaves innen, the folder below the
  // mount point.
  const std::string groups = "2:cpu,cpuacct:/docker/abc/innen\n1:name=systemd:/\n0::/\n";
  Write(root + "/sys/fs/cgroup/cpu x/cpu.cfs_quota_us", "250000\n");
  Write(root + "/sys/fs/cgroup/cpu x/cpu.cfs_period_us", "100000\n");
  // The inner group has no quota, so the outer one decides: 250000 / 100000 is 2.5, rounded up to
  // 3.
  Write(root + "/sys/fs/cgroup/cpu x/innen/cpu.cfs_quota_us", "-1\n");
  Write(root + "/sys/fs/cgroup/cpu x/innen/cpu.cfs_period_us", "100000\n");
  Write(root + "/sys/fs/cgroup/unified/cpu.max", "max 100000\n");
  EXPECT_EQ(CgroupProcessors(mountinfo, groups, root), 3);
}

}  // namespace
}  // namespace platform

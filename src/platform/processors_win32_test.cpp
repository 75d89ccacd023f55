/*
 * Narrows the process's affinity mask to one and then two of its processors, and expects
 * UsableProcessors to follow each time.
 */
#include <gtest/gtest.h>

#include <bitset>

#include "platform/processors.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

TEST(ProcessorsWin32, ProcessorsOutsideTheAffinityMaskAreNotCounted) {
  DWORD_PTR before = 0;
  DWORD_PTR system = 0;
  ASSERT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &before, &system));
  if (std::bitset<sizeof(DWORD_PTR) * 8>(before).count() < 2)
    GTEST_SKIP() << "this machine gives the test a single processor";
  // A value and its two's complement share only the lowest set bit: 1100 gives 0100, and the same
  // step on the remaining 1000 gives the second.
  const DWORD_PTR lowest = before & (~before + 1);
  const DWORD_PTR second = (before & ~lowest) & (~(before & ~lowest) + 1);
  ASSERT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), lowest));
  EXPECT_EQ(UsableProcessors(), 1);
  ASSERT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), lowest | second));
  EXPECT_EQ(UsableProcessors(), 2);
  ASSERT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), before));
}

}  // namespace
}  // namespace platform

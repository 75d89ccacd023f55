/*
 * Checks the platform-neutral side: the arithmetic that turns a quota and its period into
 * processors, and the bounds that the count for the running machine must keep.
 */
#include "platform/processors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace platform {
namespace {

TEST(Processors, AQuotaIsRoundedUpToWholeProcessors) {
  // 150000 / 100000 is 1.5 and gives 2; even 1 / 100000 gives 1, never 0.
  struct TCase {
    int64_t quota;
    int64_t period;
    std::optional<int32_t> processors;
  } cases[] = {
      {200000, 100000, 2},       {150000, 100000, 2},        {50000, 100000, 1}, {1, 100000, 1},
      {100000, 100000, 1},       {-1, 100000, std::nullopt},  // v1's "no quota"
      {0, 100000, std::nullopt},                              // nothing to go by
      {200000, 0, std::nullopt},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ProcessorsOfQuota(c.quota, c.period), c.processors) << c.quota << "/" << c.period;
  }
}

TEST(Processors, AtLeastOneAndNoMoreThanTheMachineHas) {
  const int32_t usable = UsableProcessors();
  EXPECT_GE(usable, 1);
  // hardware_concurrency may return 0 when the number is unknown; the bound is then 1.
  EXPECT_LE(static_cast<unsigned>(usable), std::max(std::thread::hardware_concurrency(), 1u));
}

}  // namespace
}  // namespace platform

/*
 * Turns a CPU quota into a whole processor count.
 */
#include "platform/processors.h"

#include <algorithm>
#include <cstdint>

namespace platform {

std::optional<int32_t> ProcessorsOfQuota(int64_t quota, int64_t period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  // 150000 per 100000 gives 249999 / 100000, so 2.
  const int64_t processors = (quota + period - 1) / period;
  return static_cast<int32_t>(std::min<int64_t>(processors, INT32_MAX));
}

}  // namespace platform

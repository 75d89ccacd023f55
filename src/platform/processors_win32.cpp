#include <algorithm>
#include <bitset>

#include "platform/processors.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

// A job's rate is in hundredths of a percent of all the machine's processors.
constexpr int64_t kFullRate = 10000;
// Not in every SDK: the rate is then a pair of a least and a most, the
// most in the upper half.
constexpr DWORD kMinMaxRate = 0x10;

// The processors the job of this process allows by its CPU rate; nullopt
// without such a limit (no job, a rate by weight).
std::optional<int32_t> JobProcessors() {
  JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate{};
  if (!::QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &rate, sizeof rate,
                                   nullptr) ||
      (rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_ENABLE) == 0)
    return std::nullopt;
  int64_t share = 0;
  if (rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP) share = rate.CpuRate;
  if (rate.ControlFlags & kMinMaxRate) share = HIWORD(rate.CpuRate);
  const int64_t all = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return ProcessorsOfQuota(share * all, kFullRate);
}

}  // namespace

int32_t UsableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  auto processors = static_cast<int32_t>(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
  // The mask tells of one processor group; a process spread over several has none.
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
    processors = static_cast<int32_t>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
  processors = std::max(processors, 1);
  const std::optional<int32_t> job = JobProcessors();
  return job ? std::min(processors, *job) : processors;
}

}  // namespace platform

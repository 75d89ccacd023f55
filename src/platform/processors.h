// How many processors this process may run on: what it is given, not what
// the machine has. An affinity mask (taskset, a job's affinity) and a CPU
// quota (a container's cgroup, a job's CPU rate) both give it fewer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The processors this process may use, at least 1.
int32_t UsableProcessors();

// The processors a CPU quota of `quota` per `period` (both in the same
// unit) amounts to, rounded up, at least 1; nullopt for no quota (a
// quota of 0 or below, a period of 0).
std::optional<int32_t> ProcessorsOfQuota(int64_t quota, int64_t period);

#ifndef _WIN32
// The processors the control groups of this process allow (cgroup v2
// `cpu.max`, v1 `cpu.cfs_quota_us`/`cpu.cfs_period_us`), the tightest
// limit of its group and every group above it; nullopt without one.
// `mountinfo` and `cgroups` are the texts of /proc/self/mountinfo and
// /proc/self/cgroup; `root` is put in front of every path read (empty
// for the running system).
std::optional<int32_t> CgroupProcessors(const std::string& mountinfo, const std::string& cgroups,
                                        const std::string& root);
#endif

}  // namespace platform

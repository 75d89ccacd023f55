#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/disks.h"
#include "platform/processors.h"

namespace platform {
namespace {

// A mounted hierarchy of control groups: where it is mounted and which of
// its groups appears there (a container sees its own group as the root).
struct THierarchy {
  std::string mountPoint;
  std::string root;
};

std::string TextOf(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HasItem(const std::string& list, const std::string& item) {
  std::stringstream items(list);
  std::string one;
  while (std::getline(items, one, ',')) {
    if (one == item) return true;
  }
  return false;
}

// The hierarchies of cgroup v2 (`v2`) or of v1 with the cpu controller.
std::vector<THierarchy> Hierarchies(const std::string& mountinfo, bool v2) {
  std::vector<THierarchy> found;
  std::stringstream lines(mountinfo);
  std::string line;
  while (std::getline(lines, line)) {
    std::stringstream fields(line);
    std::string id, parent, device, root, mountPoint, field;
    fields >> id >> parent >> device >> root >> mountPoint;
    while (fields >> field && field != "-") {
    }
    std::string type, source, options;
    fields >> type >> source >> options;
    if (v2 ? type == "cgroup2" : type == "cgroup" && HasItem(options, "cpu"))
      found.push_back({UnescapeMountField(mountPoint), UnescapeMountField(root)});
  }
  return found;
}

// The group of this process in v2 (`v2`) or in the v1 hierarchy of the cpu
// controller; false when it is in none.
bool GroupOf(const std::string& cgroups, bool v2, std::string& group) {
  std::stringstream lines(cgroups);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t first = line.find(':');
    const size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    if (v2 ? line.compare(0, first, "0") == 0 && controllers.empty()
           : HasItem(controllers, "cpu")) {
      group = line.substr(second + 1);
      return true;
    }
  }
  return false;
}

std::optional<int32_t> V2Limit(const std::string& folder) {
  std::stringstream text(TextOf(folder + "/cpu.max"));
  std::string quota;
  int64_t period = 0;
  if (!(text >> quota >> period) || quota == "max") return std::nullopt;
  try {
    return ProcessorsOfQuota(std::stoll(quota), period);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<int32_t> V1Limit(const std::string& folder) {
  std::stringstream quotaText(TextOf(folder + "/cpu.cfs_quota_us"));
  std::stringstream periodText(TextOf(folder + "/cpu.cfs_period_us"));
  int64_t quota = 0;
  int64_t period = 0;
  if (!(quotaText >> quota) || !(periodText >> period)) return std::nullopt;
  return ProcessorsOfQuota(quota, period);
}

// The tightest limit from the group's folder up to the hierarchy's top.
std::optional<int32_t> TightestUpwards(const THierarchy& h, std::string group, bool v2,
                                       const std::string& root) {
  if (h.root != "/") {
    if (group.compare(0, h.root.size(), h.root) != 0) return std::nullopt;
    group = group.substr(h.root.size());
  }
  std::optional<int32_t> tightest;
  for (;;) {
    const std::optional<int32_t> limit =
        v2 ? V2Limit(root + h.mountPoint + group) : V1Limit(root + h.mountPoint + group);
    if (limit && (!tightest || *limit < *tightest)) tightest = limit;
    const size_t slash = group.find_last_of('/');
    if (group.empty() || slash == std::string::npos) break;
    group.erase(slash);
  }
  return tightest;
}

}  // namespace

std::optional<int32_t> CgroupProcessors(const std::string& mountinfo, const std::string& cgroups,
                                        const std::string& root) {
  std::optional<int32_t> tightest;
  for (const bool v2 : {true, false}) {
    std::string group;
    if (!GroupOf(cgroups, v2, group)) continue;
    for (const THierarchy& h : Hierarchies(mountinfo, v2)) {
      const std::optional<int32_t> limit = TightestUpwards(h, group, v2, root);
      if (limit && (!tightest || *limit < *tightest)) tightest = limit;
    }
  }
  return tightest;
}

int32_t UsableProcessors() {
  // A machine of more processors than the set holds refuses the query.
  auto processors = static_cast<int32_t>(std::max(std::thread::hardware_concurrency(), 1u));
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) processors = std::max(CPU_COUNT(&set), 1);
  const std::optional<int32_t> quota =
      CgroupProcessors(TextOf("/proc/self/mountinfo"), TextOf("/proc/self/cgroup"), "");
  return quota ? std::min(processors, *quota) : processors;
}

}  // namespace platform

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/disks.h"
#include "platform/paths.h"

namespace platform {
namespace {

bool StatOf(const std::string& path, struct stat& st) {
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// The nearest folder at or above `path` that exists.
std::string NearestExisting(const std::string& path) {
  std::string p = FullPath(path);
  struct stat st;
  while (!p.empty() && !StatOf(p, st)) {
    if (p == "/") break;
    if (p.back() == '/') p.pop_back();
    p = ExtractFilePath(p);
  }
  return p.empty() ? "/" : p;
}

}  // namespace

std::string UnescapeMountField(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

int64_t FreeBytes(const std::string& path) {
  struct statvfs vfs;
  if (::statvfs(NearestExisting(path).c_str(), &vfs) != 0) return -1;
  // The blocks a file system keeps back for the superuser are free to root.
  const auto blocks = ::geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail;
  return static_cast<int64_t>(blocks) * static_cast<int64_t>(vfs.f_frsize);
}

uint32_t ClusterSize(const std::string& path) {
  struct statvfs vfs;
  if (::statvfs(NearestExisting(path).c_str(), &vfs) != 0) return 0;
  return static_cast<uint32_t>(vfs.f_bsize);
}

std::string MountPoint(const std::string& path) {
  struct stat target;
  std::string full = NearestExisting(path);
  if (!StatOf(full, target)) return {};
  // The longest mount point in the table on the same device is the answer.
  std::ifstream mounts("/proc/self/mounts");
  std::string line, best;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint;
    fields >> device >> mountPoint;
    mountPoint = UnescapeMountField(mountPoint);
    struct stat st;
    if (!StatOf(mountPoint, st) || st.st_dev != target.st_dev) continue;
    std::string prefix = IncludeTrailingDelimiter(mountPoint);
    if ((IncludeTrailingDelimiter(full).compare(0, prefix.size(), prefix) == 0) &&
        mountPoint.size() > best.size())
      best = mountPoint;
  }
  return best;
}

}  // namespace platform

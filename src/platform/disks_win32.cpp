#include "platform/disks.h"
#include "platform/paths.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

std::string DrivePart(const std::string& path) { return path.substr(0, DriveLength(path)); }

// A drive without a medium answers with an error instead of a dialog.
class TQuietDrives {
 public:
  TQuietDrives() : FOld(::SetErrorMode(SEM_FAILCRITICALERRORS)) {
    ::SetErrorMode(FOld | SEM_FAILCRITICALERRORS);
  }
  ~TQuietDrives() { ::SetErrorMode(FOld); }
  TQuietDrives(const TQuietDrives&) = delete;
  TQuietDrives& operator=(const TQuietDrives&) = delete;

 private:
  UINT FOld;
};

std::wstring DriveRoot(const std::string& path) {
  std::string drive = DrivePart(FullPath(path));
  if (drive.empty()) return {};
  return Widen(IncludeTrailingDelimiter(drive));
}

}  // namespace

int64_t FreeBytes(const std::string& path) {
  TQuietDrives quiet;
  std::wstring root = DriveRoot(path);
  ULARGE_INTEGER available;
  if (root.empty() || !::GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) return -1;
  return static_cast<int64_t>(available.QuadPart);
}

uint32_t ClusterSize(const std::string& path) {
  TQuietDrives quiet;
  std::wstring root = DriveRoot(path);
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (root.empty() || !::GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector,
                                           &freeClusters, &clusters))
    return 0;
  return sectorsPerCluster * bytesPerSector;
}

std::string MountPoint(const std::string& path) {
  std::wstring drive = Widen(DrivePart(path));
  if (!drive.empty()) ::CharUpperBuffW(drive.data(), static_cast<DWORD>(drive.size()));
  return Narrow(drive);
}

}  // namespace platform

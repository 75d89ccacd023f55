/*
 * Walks folders through open descriptors. A TFolder owns one descriptor; subfolders are opened and
 * entries examined relative to it, so the length of the full path does not matter on the way down.
 * ReadEntries gives the raw entries, which TFolder::List then sorts. Files and folders are told
 * apart by device and inode, taken with links followed. The reason for a failure stays in errno
 * only, so LastFolderError has to be asked before another call changes it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "platform/folders.h"

namespace platform {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// Looks at the entry itself, not at what it leads to; one that cannot be examined counts as no
// link.
bool IsLink(int folder, const char* name) {
  struct stat st;
  return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

TEntryKind KindByStat(int folder, const char* name) {
  struct stat st;
  // Links are followed here, so a dangling one fails and is taken for a file.
  if (::fstatat(folder, name, &st, 0) != 0) return TEntryKind::File;
  if (S_ISDIR(st.st_mode)) return TEntryKind::Folder;
  if (S_ISREG(st.st_mode)) return TEntryKind::File;
  return TEntryKind::Other;
}

}  // namespace

TFolder::~TFolder() {
  if (FHandle >= 0) ::close(FHandle);
}

bool TFolder::Open(const std::string& path) {
  // An object can be opened again: the former descriptor is closed first, and FHandle is
  // overwritten even on failure, so that it is not closed twice.
  if (FHandle >= 0) ::close(FHandle);
  FHandle = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return FHandle >= 0;
}

// `parent` must be another object than this one, whose own descriptor is closed before the
// parent's is used.
bool TFolder::OpenSub(const TFolder& parent, const std::string& name) {
  if (FHandle >= 0) ::close(FHandle);
  FHandle = parent.FHandle < 0
                ? -1
                : ::openat(parent.FHandle, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return FHandle >= 0;
}

bool TFolder::ReadEntries(std::vector<TFolderEntry>& entries) const {
  entries.clear();
  if (FHandle < 0) return false;
  // The directory stream takes the handle it is given; the folder keeps its own.
  const int copy = ::fcntl(FHandle, F_DUPFD_CLOEXEC, 0);
  // From here the copy has to be closed on every way out: by hand while there is no stream,
  // afterwards by the stream's closer.
  if (copy < 0) return false;
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(copy));
  if (!dir) {
    ::close(copy);
    return false;
  }
  ::rewinddir(dir.get());  // the copy shares the position with the folder's handle
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    TFolderEntry entry;
    entry.Name = name;
    // Some file systems give no type (DT_UNKNOWN); such entries, and links, cost an extra stat,
    // the others none.
    switch (e->d_type) {
      case DT_REG: entry.Kind = TEntryKind::File; break;
      case DT_DIR: entry.Kind = TEntryKind::Folder; break;
      case DT_LNK:
      case DT_UNKNOWN:
        entry.Kind = KindByStat(FHandle, e->d_name);
        entry.Link = e->d_type == DT_LNK || IsLink(FHandle, e->d_name);
        break;
      default: entry.Kind = TEntryKind::Other; break;
    }
    entries.push_back(std::move(entry));
  }
  return true;
}

bool TFolder::Id(TFileId& id) const {
  struct stat st;
  if (FHandle < 0 || ::fstat(FHandle, &st) != 0) return false;
  id.Device = static_cast<uint64_t>(st.st_dev);
  id.Inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

// Works without opening the entry, so a file that may not be read still has an identity.
bool TFolder::EntryId(const std::string& name, TFileId& id) const {
  struct stat st;
  if (FHandle < 0 || ::fstatat(FHandle, name.c_str(), &st, 0) != 0) return false;
  id.Device = static_cast<uint64_t>(st.st_dev);
  id.Inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

std::string TFolder::OpenablePath(const std::string& shown, const std::string& name) const {
  // PATH_MAX counts the final zero byte, so a path of exactly that length is already too long.
  if (shown.size() < PATH_MAX || FHandle < 0) return shown;
  // This path leads through the descriptor and holds only while this folder stays open.
  return "/proc/self/fd/" + std::to_string(FHandle) + "/" + name;
}

std::string LastFolderError() { return std::generic_category().message(errno); }

bool GetFolderId(const std::string& path, TFileId& id) {
  struct stat st;
  // Anything but a folder is refused here, while GetFileId takes either.
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  id.Device = static_cast<uint64_t>(st.st_dev);
  id.Inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

bool GetFileId(const std::string& path, TFileId& id) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  id.Device = static_cast<uint64_t>(st.st_dev);
  id.Inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

// Inode numbers are unique only within one device, so both must agree; two missing paths are not
// the same file.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace platform

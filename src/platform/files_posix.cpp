#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/files.h"
#include "platform/own_file_posix.h"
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

bool FileExists(const std::string& path) {
  struct stat st;
  return StatOf(path, st) && !S_ISDIR(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return StatOf(path, st) && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path, std::vector<std::string>* made) {
  std::string full = FullPath(path);
  if (full.empty()) return false;
  if (FolderExists(full)) return true;
  std::string current;
  std::stringstream in(full);
  std::string part;
  while (std::getline(in, part, '/')) {
    if (part.empty()) continue;
    current += "/" + part;
    if (FolderExists(current)) continue;
    if (::mkdir(current.c_str(), 0777) == 0) {
      if (made) made->push_back(current + "/");
    } else if (errno != EEXIST) {
      return false;
    }
  }
  return FolderExists(full);
}

bool RemoveEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool MakeWritable(const std::string& path) {
  struct stat st;
  if (!StatOf(path, st)) return false;
  return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool DeleteFileAt(const std::string& path) { return ::unlink(path.c_str()) == 0; }

int64_t FileSizeOf(const std::string& path) {
  struct stat st;
  if (!StatOf(path, st) || S_ISDIR(st.st_mode)) return -1;
  return st.st_size;
}

bool FileFactsOf(const std::string& path, TFileFacts& facts) {
  struct stat st;
  if (!StatOf(path, st)) return false;
  facts.regular = S_ISREG(st.st_mode);
  facts.links = st.st_nlink;
  facts.mode = st.st_mode & 07777;
  facts.owner = st.st_uid;
  facts.group = st.st_gid;
  facts.device = static_cast<uint64_t>(st.st_dev);
  facts.inode = static_cast<uint64_t>(st.st_ino);
  facts.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool IsLink(const std::string& path) {
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool ReplaceFile(const std::string& from, const std::string& to, std::string& error) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    error = "Cannot put \"" + from + "\" in the place of \"" + to + "\": " + std::strerror(errno);
    return false;
  }
  // The rename itself must survive a power cut, not only the file's bytes.
  std::string folder = ExtractFilePath(to);
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return true;
}

namespace {

// True when `fd` is the file `path` names now (not one put there since).
bool StillNamed(int fd, const std::string& path) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The facts of an open file that make it the user's own plain file.
bool OwnPlain(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_uid == ::geteuid(); }

// `path` opened without following a link at its last step, nor waiting for
// a fifo's writer; -1 when it cannot be.
int OpenNoFollow(const std::string& path, int access) {
  return ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

bool OwnPlainFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && OwnPlain(st);
}

int OpenOwnPlainFile(const std::string& path, int access) {
  const int fd = OpenNoFollow(path, access);
  if (fd < 0) return fd;
  struct stat st;
  if (::fstat(fd, &st) == 0 && OwnPlain(st)) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  ::close(fd);
  errno = EPERM;
  return -1;
}

// Held by an exclusive lock on the open file, which RemoveUnheld must get
// before it removes anything; the lock goes with the process.
bool THeldFile::Create(const std::string& path) {
  Release();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    FErrorCode = errno;
    return false;
  }
  // Between the creation and the lock another process may have taken the
  // new file for a leftover and removed it: then it is not ours.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !StillNamed(fd, path)) {
    ::close(fd);
    FErrorCode = EEXIST;
    return false;
  }
  FFd = fd;
  FPath = path;
  FErrorCode = 0;
  return true;
}

bool THeldFile::Denied() const { return FErrorCode == EACCES || FErrorCode == EPERM; }

bool THeldFile::RenameTo(const std::string& to) {
  if (FFd < 0 || ::rename(FPath.c_str(), to.c_str()) != 0) return false;
  FPath = to;
  return true;
}

bool THeldFile::Remove() { return FFd >= 0 && ::unlink(FPath.c_str()) == 0; }

void THeldFile::Release() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

bool RemoveUnheld(const std::string& path) {
  const int fd = OpenOwnPlainFile(path, O_RDONLY);
  if (fd < 0) return errno == ENOENT;
  // The lock is taken on the file as opened, and the name must still show
  // it once the lock is held: a file put in its place meanwhile is not
  // removed in its stead.
  const bool removed =
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path) && ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

TWriteLock::TResult TWriteLock::TryTake(const std::string& path) {
  Release();
  // A writer that put a new file in the place of the locked one lets go of
  // the old one's lock: the name is looked at again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat held, named;
    if (fd < 0 || ::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      if (fd >= 0) ::close(fd);
      return TResult::NoFile;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return TResult::Busy;
    }
    if (::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      FFd = fd;
      return TResult::Taken;
    }
    ::close(fd);
  }
  return TResult::Busy;
}

void TWriteLock::Release() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

bool IsDevice(const std::string& path) {
  struct stat st;
  return StatOf(path, st) && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool RenameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool RenameToNewName(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system that cannot rename so (some take no second name either):
  // looked at first.
  struct stat st;
  return ::lstat(to.c_str(), &st) != 0 && errno == ENOENT &&
         ::rename(from.c_str(), to.c_str()) == 0;
}

bool NameExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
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

bool FolderWritable(const std::string& folder) {
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string UserStateFolder() {
  // Only an absolute value counts, as the XDG base directories say.
  const char* state = ::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return IncludeTrailingDelimiter(state);
  const char* home = ::getenv("HOME");
  if (home != nullptr && home[0] == '/') return IncludeTrailingDelimiter(home) + ".local/state/";
  return {};
}

std::string TempFolder() {
  const char* env = ::getenv("TMPDIR");
  std::string dir = (env && *env) ? env : "/tmp";
  return IncludeTrailingDelimiter(dir);
}

std::string ProgramPath() {
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return std::string(buf.data(), static_cast<size_t>(n));
}

}  // namespace platform

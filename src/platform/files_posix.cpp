#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "platform/files.h"
#include "platform/own_file_posix.h"
#include "platform/paths.h"

namespace platform {
namespace {

// A link whose target is gone counts as nothing there, because stat follows it.
bool StatOf(const std::string& path, struct stat& st) {
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

}  // namespace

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
  // The mask strips the file type and keeps the other permissions: 0444 becomes 0644.
  return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

// Removes a link itself, not the file it points to.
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
  // Widened before multiplying, so that a narrower time_t cannot overflow: 1 s and 5 ns give
  // 1000000005.
  facts.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool IsLink(const std::string& path) {
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool ReplaceFile(const std::string& from, const std::string& to, std::string& error) {
  // rename works only within one file system; across two it fails and leaves both files alone.
  if (::rename(from.c_str(), to.c_str()) != 0) {
    error = "Cannot put \"" + from + "\" in the place of \"" + to + "\": " + std::strerror(errno);
    return false;
  }
  // The rename itself must survive a power cut, not only the file's bytes.
  std::string folder = ExtractFilePath(to);
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened or flushed is not reported as a failure: the rename has already
  // happened, and false would promise that both files are unchanged.
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return true;
}

namespace {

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

bool FolderWritable(const std::string& folder) {
  // Creating an entry needs both write and search permission on the folder; access checks them for
  // the real user, not the effective one.
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace platform

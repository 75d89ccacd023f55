#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/held_file.h"
#include "platform/own_file_posix.h"

namespace platform {
namespace {

// True when `fd` is the file `path` names now (not one put there since).
bool StillNamed(int fd, const std::string& path) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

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

}  // namespace platform

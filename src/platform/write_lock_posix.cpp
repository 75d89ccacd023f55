#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/write_lock.h"

namespace platform {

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

}  // namespace platform

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/own_file_posix.h"
#include "platform/stream.h"

namespace platform {
namespace {

// Reads errno, so nothing that may change it can come between the failed call and this one.
std::string ErrorText(const std::string& what, const std::string& path) {
  return what + " \"" + path + "\": " + std::strerror(errno);
}

// Clears the flag the open set, for a call that it made fail.
bool Blocking(int fd) {
  return errno == EAGAIN && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
}

// What the file is and its size, from what the open brought: on a share
// the open has just fetched both, and asking again is one round trip more.
// For a file opened to be written the system is asked.
bool FreshFacts(int fd, bool justOpened, struct stat& st) {
  struct statx sx;
  if (justOpened &&
      ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_SIZE, &sx) == 0 &&
      (sx.stx_mask & (STATX_TYPE | STATX_SIZE)) == (STATX_TYPE | STATX_SIZE)) {
    st.st_mode = sx.stx_mode;
    st.st_size = static_cast<off_t>(sx.stx_size);
    return true;
  }
  return ::fstat(fd, &st) == 0;
}

bool NoSuchFile(int error) { return error == ENOENT || error == ENOTDIR; }

}  // namespace

TFileStream::TFileStream(const std::string& path, TFileMode mode, size_t readAhead)
    : FPath(path), FReadAhead(std::clamp<size_t>(readAhead, 1, kLargestReadAhead)) {
  // Non-blocking while opening: a named pipe must not wait for a writer.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case TFileMode::fmOpenRead: flags |= O_RDONLY; break;
    case TFileMode::fmOpenReadWrite:
    case TFileMode::fmOpenOwn: flags |= O_RDWR; break;
    case TFileMode::fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case TFileMode::fmCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  mode_t perms = mode == TFileMode::fmCreateNew ? 0600 : 0666;
  do {
    FFd = mode == TFileMode::fmOpenOwn ? OpenOwnPlainFile(path, O_RDWR)
                                       : ::open(path.c_str(), flags, perms);
  } while (FFd < 0 && errno == EINTR);
  if (FFd < 0) {
    const int error = errno;
    throw EStreamError(ErrorText("Cannot open file", path), error == EACCES || error == EPERM,
                       NoSuchFile(error) || error == EISDIR);
  }
  struct stat st;
  if (!FreshFacts(FFd, mode == TFileMode::fmOpenRead, st)) return;
  if (S_ISDIR(st.st_mode)) {
    ::close(FFd);
    FFd = -1;
    errno = EISDIR;
    throw EStreamError(ErrorText("Cannot open file", path), false, true);
  }
  if (S_ISREG(st.st_mode)) {
    // A plain file is never made to wait, whatever the flag says; the
    // reads and writes clear it should a system think otherwise.
    FSize = st.st_size;
    return;
  }
  ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) & ~O_NONBLOCK);
}

TFileStream::~TFileStream() {
  if (FFd >= 0) ::close(FFd);
}

void TFileStream::Close() {
  DropBuffer();
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FSize = -1;
}

int64_t TFileStream::GetSize() const {
  if (FSize < 0) {
    struct stat st;
    if (::fstat(FFd, &st) != 0) throw EStreamError(ErrorText("Cannot query size of", FPath));
    FSize = st.st_size;
  }
  return FSize;
}

size_t TFileStream::ReadAt(void* buffer, size_t count, int64_t position) {
  ssize_t got;
  do {
    got = ::pread(FFd, buffer, count, position);
  } while (got < 0 && (errno == EINTR || Blocking(FFd)));
  if (got < 0) throw EStreamError(ErrorText("Cannot read", FPath));
  return static_cast<size_t>(got);
}

size_t TFileStream::Write(const void* in, size_t count) {
  DropBuffer();
  FSize = -1;
  const auto* src = static_cast<const uint8_t*>(in);
  size_t done = 0;
  while (done < count) {
    ssize_t put = ::pwrite(FFd, src + done, count - done, FPosition);
    if (put < 0 && (errno == EINTR || Blocking(FFd))) continue;
    if (put < 0) FWriteFailure = ErrorText("Cannot write", FPath);
    if (put <= 0) break;
    done += static_cast<size_t>(put);
    FPosition += put;
  }
  return done;
}

bool TFileStream::TruncateHere() {
  DropBuffer();
  FSize = -1;
  // A position past the end lengthens the file instead.
  if (::ftruncate(FFd, FPosition) != 0) throw EStreamError(ErrorText("Cannot truncate", FPath));
  return true;
}

void TFileStream::Flush() {
  int result;
  do {
    result = ::fsync(FFd);
  } while (result != 0 && errno == EINTR);
  if (result != 0) throw EStreamError(ErrorText("Cannot write", FPath));
}

bool TFileStream::SetModeAndOwner(uint32_t mode, uint32_t owner, uint32_t group) {
  // The owner goes first: changing it clears the set-user and set-group bits.
  const bool ownerKept = ::fchown(FFd, owner, group) == 0;
  // File type bits are masked off: 0100644 becomes 0644.
  mode_t bits = mode & 07777;
  // Without the intended owner, 04755 would run as the wrong user, so it becomes 0755.
  if (!ownerKept) bits &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  if (::fchmod(FFd, bits) != 0)
    throw EStreamError(ErrorText("Cannot set the permissions of", FPath));
  return ownerKept;
}

}  // namespace platform

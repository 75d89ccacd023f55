#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/stream.h"

namespace platform {
namespace {

std::string ErrorText(const std::string& what, const std::string& path) {
  return what + " \"" + path + "\": " + std::strerror(errno);
}

}  // namespace

TFileStream::TFileStream(const std::string& path, TFileMode mode, size_t readAhead)
    : path_(path), readAhead_(std::clamp<size_t>(readAhead, 1, kLargestReadAhead)) {
  // Non-blocking only while opening: a named pipe must not wait for a writer.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case TFileMode::fmOpenRead: flags |= O_RDONLY; break;
    case TFileMode::fmOpenReadWrite: flags |= O_RDWR; break;
    case TFileMode::fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case TFileMode::fmCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  mode_t perms = mode == TFileMode::fmCreateNew ? 0600 : 0666;
  do {
    fd_ = ::open(path.c_str(), flags, perms);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) throw EStreamError(ErrorText("Cannot open file", path));
  struct stat st;
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    errno = EISDIR;
    throw EStreamError(ErrorText("Cannot open file", path));
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

void TFileStream::Close() {
  DropBuffer();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = -1;
}

int64_t TFileStream::GetSize() const {
  if (size_ < 0) {
    struct stat st;
    if (::fstat(fd_, &st) != 0) throw EStreamError(ErrorText("Cannot query size of", path_));
    size_ = st.st_size;
  }
  return size_;
}

size_t TFileStream::ReadAt(void* buffer, size_t count, int64_t position) {
  ssize_t got;
  do {
    got = ::pread(fd_, buffer, count, position);
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw EStreamError(ErrorText("Cannot read", path_));
  return static_cast<size_t>(got);
}

size_t TFileStream::Write(const void* in, size_t count) {
  DropBuffer();
  size_ = -1;
  const auto* src = static_cast<const uint8_t*>(in);
  size_t done = 0;
  while (done < count) {
    ssize_t put = ::pwrite(fd_, src + done, count - done, position_);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) writeFailure_ = ErrorText("Cannot write", path_);
    if (put <= 0) break;
    done += static_cast<size_t>(put);
    position_ += put;
  }
  return done;
}

bool TFileStream::TruncateHere() {
  DropBuffer();
  size_ = -1;
  if (::ftruncate(fd_, position_) != 0) throw EStreamError(ErrorText("Cannot truncate", path_));
  return true;
}

void TFileStream::Flush() {
  int result;
  do {
    result = ::fsync(fd_);
  } while (result != 0 && errno == EINTR);
  if (result != 0) throw EStreamError(ErrorText("Cannot write", path_));
}

bool TFileStream::SetModeAndOwner(uint32_t mode, uint32_t owner, uint32_t group) {
  // The owner goes first: changing it clears the set-user and set-group bits.
  const bool ownerKept = ::fchown(fd_, owner, group) == 0;
  mode_t bits = mode & 07777;
  if (!ownerKept) bits &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  if (::fchmod(fd_, bits) != 0) throw EStreamError(ErrorText("Cannot set the permissions of", path_));
  return ownerKept;
}

}  // namespace platform

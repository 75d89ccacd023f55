/*
 * Implements the file stream on Win32 handles. The constructor opens a handle and wraps it in a C
 * runtime descriptor, from which each later system call fetches it back. Reads and writes carry
 * their own offset, so the stream's position rather than the system's file pointer decides where
 * data goes. Writing and truncating first drop the read buffer and the kept size, so that neither
 * outlives the change.
 */
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstring>

#include "platform/stream.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

// One ReadFile or WriteFile moves at most this much.
constexpr size_t kMaxTransfer = 1u << 30;

std::string ErrorText(const std::string& what, const std::string& path, DWORD error) {
  return what + " \"" + path + "\": " + SystemMessage(error);
}

HANDLE Os(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Splits the offset into 32-bit halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
OVERLAPPED At(int64_t position) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(position & 0xFFFFFFFF);
  o.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(position) >> 32);
  return o;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(ApiPath(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// No such name, a folder on the way that is none, or a folder under the
// name (which the system refuses as access denied).
bool Missing(const std::string& path, DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  return error == ERROR_ACCESS_DENIED && IsFolder(path);
}

}  // namespace

// Others may read the file while it is open, but neither write, rename nor
// remove it.
TFileStream::TFileStream(const std::string& path, TFileMode mode, size_t readAhead)
    : FPath(path), FReadAhead(std::clamp<size_t>(readAhead, 1, kLargestReadAhead)) {
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case TFileMode::fmOpenRead: access = GENERIC_READ; break;
    case TFileMode::fmOpenReadWrite:
    case TFileMode::fmOpenOwn: break;
    case TFileMode::fmCreate: disposition = CREATE_ALWAYS; break;
    case TFileMode::fmCreateNew: disposition = CREATE_NEW; break;
  }
  HANDLE h = mode == TFileMode::fmOpenOwn
                 ? OpenOwnPlain(path, access, FILE_SHARE_READ).Release()
                 : ::CreateFileW(ApiPath(path).c_str(), access, FILE_SHARE_READ, nullptr,
                                 disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == nullptr) h = INVALID_HANDLE_VALUE;
  if (h == INVALID_HANDLE_VALUE) {
    // Fetched before anything else, as the folder check in Missing makes a system call that can
    // overwrite it.
    const DWORD error = ::GetLastError();
    throw EStreamError(ErrorText("Cannot open file", path, error), error == ERROR_ACCESS_DENIED,
                       Missing(path, error));
  }
  // On success the descriptor owns the handle and _close ends both; on failure the handle must
  // still be closed here.
  FFd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
  if (FFd < 0) {
    ::CloseHandle(h);
    throw EStreamError("Cannot open file \"" + path + "\": no descriptor left");
  }
}

TFileStream::~TFileStream() {
  if (FFd >= 0) ::_close(FFd);
}

void TFileStream::Close() {
  DropBuffer();
  if (FFd >= 0) ::_close(FFd);
  // Keeps the destructor or a second Close from closing the descriptor again.
  FFd = -1;
  FSize = -1;
}

int64_t TFileStream::GetSize() const {
  // Negative means unknown: the system is asked once, and the answer holds until Write,
  // TruncateHere or Close resets it.
  if (FSize < 0) {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(Os(FFd), &size))
      throw EStreamError(ErrorText("Cannot query size of", FPath, ::GetLastError()));
    FSize = size.QuadPart;
  }
  return FSize;
}

size_t TFileStream::ReadAt(void* buffer, size_t count, int64_t position) {
  OVERLAPPED o = At(position);
  DWORD got = 0;
  if (!::ReadFile(Os(FFd), buffer, static_cast<DWORD>(std::min(count, kMaxTransfer)), &got, &o)) {
    const DWORD error = ::GetLastError();
    // Reading at an offset at or past the end fails with this code; it counts as zero bytes, not
    // as an error.
    if (error == ERROR_HANDLE_EOF) return 0;
    throw EStreamError(ErrorText("Cannot read", FPath, error));
  }
  return got;
}

size_t TFileStream::Write(const void* in, size_t count) {
  DropBuffer();
  FSize = -1;
  const auto* src = static_cast<const uint8_t*>(in);
  size_t done = 0;
  while (done < count) {
    OVERLAPPED o = At(FPosition);
    DWORD put = 0;
    if (!::WriteFile(Os(FFd), src + done, static_cast<DWORD>(std::min(count - done, kMaxTransfer)),
                     &put, &o)) {
      FWriteFailure = ErrorText("Cannot write", FPath, ::GetLastError());
      break;
    }
    if (put == 0) break;
    done += put;
    FPosition += put;
  }
  return done;
}

bool TFileStream::TruncateHere() {
  DropBuffer();
  FSize = -1;
  LARGE_INTEGER to;
  to.QuadPart = FPosition;
  // SetEndOfFile cuts at the system's file pointer, which need not match FPosition, so the pointer
  // is moved there first.
  if (!::SetFilePointerEx(Os(FFd), to, nullptr, FILE_BEGIN) || !::SetEndOfFile(Os(FFd)))
    throw EStreamError(ErrorText("Cannot truncate", FPath, ::GetLastError()));
  return true;
}

void TFileStream::Flush() {
  if (!::FlushFileBuffers(Os(FFd)))
    throw EStreamError(ErrorText("Cannot write", FPath, ::GetLastError()));
}

// The "mode" of a file here is its attribute set (see FileFactsOf); the
// owner of a new file is its creator and is left so.
bool TFileStream::SetModeAndOwner(uint32_t mode, uint32_t, uint32_t) {
  constexpr uint32_t kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  FILE_BASIC_INFO info{};  // times left 0: unchanged
  // Zero attributes would mean "leave unchanged", so a mode with no settable bit, such as 0x10
  // (directory), becomes NORMAL, which clears the others.
  info.FileAttributes = (mode & kSettable) != 0 ? mode & kSettable : FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(Os(FFd), FileBasicInfo, &info, sizeof info))
    throw EStreamError(ErrorText("Cannot set the attributes of", FPath, ::GetLastError()));
  return true;
}

}  // namespace platform

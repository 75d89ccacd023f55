#include <cstdio>

#include "platform/wide_win32.h"
#include "platform/write_lock.h"

namespace platform {
namespace {

// The identity of the file `path` names; false when it is no plain file.
bool PlainFileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  THandle h = OpenForQuery(path);
  return h.Valid() && ::GetFileInformationByHandle(h.Get(), &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         ::GetFileType(h.Get()) == FILE_TYPE_DISK;
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& x, const BY_HANDLE_FILE_INFORMATION& y) {
  return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

// A semaphore of one, not a mutex: a mutex lets the thread that holds it
// take it again. It goes when the last handle to it goes, a killed
// holder's included.
std::wstring LockName(const BY_HANDLE_FILE_INFORMATION& info) {
  char name[64];
  std::snprintf(name, sizeof name, "Local\\sondrel-write-%08lx-%08lx%08lx",
                static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow));
  return Widen(name);
}

}  // namespace

TWriteLock::TResult TWriteLock::TryTake(const std::string& path) {
  Release();
  for (int attempt = 0; attempt < 100; ++attempt) {
    BY_HANDLE_FILE_INFORMATION locked, named;
    if (!PlainFileIdentity(path, locked)) return TResult::NoFile;
    THandle semaphore(::CreateSemaphoreW(nullptr, 1, 1, LockName(locked).c_str()));
    if (!semaphore.Valid()) return TResult::Busy;
    if (::WaitForSingleObject(semaphore.Get(), 0) != WAIT_OBJECT_0) return TResult::Busy;
    if (PlainFileIdentity(path, named) && SameIdentity(locked, named)) {
      FHandle = semaphore.Release();
      return TResult::Taken;
    }
    ::ReleaseSemaphore(semaphore.Get(), 1, nullptr);
  }
  return TResult::Busy;
}

void TWriteLock::Release() {
  if (FHandle == nullptr) return;
  ::ReleaseSemaphore(static_cast<HANDLE>(FHandle), 1, nullptr);
  ::CloseHandle(static_cast<HANDLE>(FHandle));
  FHandle = nullptr;
}

}  // namespace platform

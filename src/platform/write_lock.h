// The lock a writer of a file takes on it first, so that one writer waits
// for another.
#pragma once

#include <string>

namespace platform {

// The lock that everyone who changes a file in this system takes on it
// first, so that one writer waits for another; a reader that must see no
// writer at work takes it for the moment it looks. Held for the file, not
// its name (on POSIX systems on the file itself; on Windows, whose file
// systems do not let a file that is open be replaced, by a semaphore named
// for the file's identity), and gone with the process. A writer that puts a
// new file in the old one's place holds the old one's lock until the new one
// is in place; so TryTake looks again when the name has come to show another
// file.
class TWriteLock {
 public:
  enum class TResult {
    Taken,
    Busy,    // held by another (in this process or another)
    NoFile,  // no plain file there (missing, a folder, a device)
  };
  TWriteLock() = default;
  ~TWriteLock() { Release(); }
  TWriteLock(const TWriteLock&) = delete;
  TWriteLock& operator=(const TWriteLock&) = delete;

  // Takes the lock of the file `path` names (links followed) without
  // waiting.
  TResult TryTake(const std::string& path);
  void Release();

 private:
#ifdef _WIN32
  void* FHandle = nullptr;
#else
  int FFd = -1;
#endif
};

}  // namespace platform

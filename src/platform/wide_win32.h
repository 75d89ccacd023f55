// The seam between the UTF-8 text of the program and the UTF-16 of the
// Windows API. Only the *_win32.cpp files include this.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// A path for the file functions: made absolute (FullPath), in the \\?\ form
// whatever its length, so that it names exactly the file it spells.
std::wstring ApiPath(const std::string& path);

// Closes a handle on every way out.
class THandle {
 public:
  THandle() = default;
  explicit THandle(HANDLE h) : FH(h) {}
  ~THandle() { Close(); }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  THandle(THandle&& o) noexcept : FH(o.FH) { o.FH = nullptr; }
  THandle& operator=(THandle&& o) noexcept {
    if (this != &o) {
      Close();
      FH = o.FH;
      o.FH = nullptr;
    }
    return *this;
  }
  HANDLE Get() const { return FH; }
  bool Valid() const { return FH != nullptr && FH != INVALID_HANDLE_VALUE; }
  HANDLE Release() {
    HANDLE h = FH;
    FH = nullptr;
    return h;
  }
  void Close() {
    if (Valid()) ::CloseHandle(FH);
    FH = nullptr;
  }

 private:
  HANDLE FH = nullptr;
};

// Opens a file or folder for queries only: no read or write access, shared
// in every way, so it stands in no one's way.
THandle OpenForQuery(const std::string& path);

// Opens `path` itself, a link (reparse point) not followed, with `access`
// (READ_CONTROL added) and `share`, and keeps the handle only when it is a
// plain file whose owner is the calling user or the owner the user's new
// files get (any file of a volume that keeps no owners, FAT and exFAT); an
// invalid handle otherwise, with the last error set (ERROR_ACCESS_DENIED for
// what is there but no such file).
THandle OpenOwnPlain(const std::string& path, DWORD access, DWORD share);

// Length of the drive part of a full path: "C:" or "\\server\share"; 0
// when there is none.
size_t DriveLength(const std::string& path);

// The system's message text for an error number, without its line end.
std::string SystemMessage(DWORD error);

// True for the console events after which the system ends the process
// (Ctrl+C, Ctrl+Break, closing the window, logoff, shutdown): those on
// which the program's console handlers tidy up.
inline bool EndsTheProcess(DWORD consoleEvent) {
  switch (consoleEvent) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: return true;
    default: return false;
  }
}

}  // namespace platform

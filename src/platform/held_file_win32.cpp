#include "platform/files.h"
#include "platform/held_file.h"
#include "platform/wide_win32.h"

namespace platform {

// Held by an open handle with read access that lets others read, write and
// delete: the encoder writes, a terminating signal removes it, but
// RemoveUnheld's exclusive open is refused while it is open. The encoder
// opens the file without truncating it: Windows refuses to create a hidden
// file anew over an existing one.
bool THeldFile::Create(const std::string& path) {
  Release();
  HANDLE h = ::CreateFileW(ApiPath(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    FErrorCode = static_cast<int>(::GetLastError());
    return false;
  }
  FHandle = h;
  FHidden = true;
  FPath = path;
  FErrorCode = 0;
  return true;
}

bool THeldFile::Denied() const { return FErrorCode == ERROR_ACCESS_DENIED; }

// The handle shares deleting, so the file may be renamed and removed while
// it is held.
bool THeldFile::RenameTo(const std::string& to) {
  if (FHandle == nullptr) return false;
  if (FHidden) ::SetFileAttributesW(ApiPath(FPath).c_str(), FILE_ATTRIBUTE_NORMAL);
  FHidden = false;
  if (!RenameFile(FPath, to)) return false;
  FPath = to;
  return true;
}

bool THeldFile::Remove() { return FHandle != nullptr && DeleteFileAt(FPath); }

void THeldFile::Release() {
  if (FHandle == nullptr) return;
  ::CloseHandle(static_cast<HANDLE>(FHandle));
  FHandle = nullptr;
  if (FHidden) ::SetFileAttributesW(ApiPath(FPath).c_str(), FILE_ATTRIBUTE_NORMAL);
  FHidden = false;
}

// Opened for deleting and shared with nobody: refused while anyone (a
// holder, a running encoder) has it open; removed once it is known to be
// the user's own plain file.
bool RemoveUnheld(const std::string& path) {
  THandle h = OpenOwnPlain(path, DELETE | FILE_READ_ATTRIBUTES, 0);
  if (!h.Valid())
    return ::GetLastError() == ERROR_FILE_NOT_FOUND || ::GetLastError() == ERROR_PATH_NOT_FOUND;
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(h.Get(), FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

}  // namespace platform

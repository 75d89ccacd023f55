#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/wide_win32.h"

#include <knownfolders.h>
#include <shlobj.h>

// <windows.h> names ReplaceFileW so; the platform function of that name is meant here.
#undef ReplaceFile

namespace platform {
namespace {

bool AttributesOf(const std::string& path, DWORD& attributes) {
  if (path.empty()) return false;
  attributes = ::GetFileAttributesW(ApiPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES;
}

// Length of the drive part: "C:" or "\\server\share"; 0 when there is none.
size_t DriveLength(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return 2;
  if (path.rfind("\\\\", 0) != 0) return 0;
  size_t server = path.find('\\', 2);
  if (server == std::string::npos || server == 2) return 0;
  size_t share = path.find('\\', server + 1);
  return share == std::string::npos ? path.size() : share;
}

std::string DrivePart(const std::string& path) { return path.substr(0, DriveLength(path)); }

// A drive without a medium answers with an error instead of a dialog.
class TQuietDrives {
 public:
  TQuietDrives() : FOld(::SetErrorMode(SEM_FAILCRITICALERRORS)) {
    ::SetErrorMode(FOld | SEM_FAILCRITICALERRORS);
  }
  ~TQuietDrives() { ::SetErrorMode(FOld); }
  TQuietDrives(const TQuietDrives&) = delete;
  TQuietDrives& operator=(const TQuietDrives&) = delete;

 private:
  UINT FOld;
};

std::wstring DriveRoot(const std::string& path) {
  std::string drive = DrivePart(FullPath(path));
  if (drive.empty()) return {};
  return Widen(IncludeTrailingDelimiter(drive));
}

// Opens a file or folder for its facts only (no read or write access).

}  // namespace

bool FileExists(const std::string& path) {
  DWORD a;
  return AttributesOf(path, a) && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExists(const std::string& path) {
  DWORD a;
  return AttributesOf(path, a) && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ForceDirectories(const std::string& path, std::vector<std::string>* made) {
  std::string full = FullPath(path);
  if (full.empty()) return false;
  if (FolderExists(full)) return true;
  size_t pos = DriveLength(full);
  while (pos < full.size()) {
    size_t next = full.find('\\', pos + 1);
    if (next == std::string::npos) next = full.size();
    std::string part = full.substr(0, next);
    if (pos + 1 < next && !FolderExists(part)) {
      if (::CreateDirectoryW(ApiPath(part).c_str(), nullptr)) {
        if (made) made->push_back(part + "\\");
      } else if (::GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
      }
    }
    pos = next;
  }
  return FolderExists(full);
}

bool RemoveEmptyFolder(const std::string& path) {
  return ::RemoveDirectoryW(ApiPath(path).c_str()) != 0;
}

bool MakeWritable(const std::string& path) {
  return ::SetFileAttributesW(ApiPath(path).c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
}

bool DeleteFileAt(const std::string& path) { return ::DeleteFileW(ApiPath(path).c_str()) != 0; }

int64_t FileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.empty() ||
      !::GetFileAttributesExW(ApiPath(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return -1;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Windows has no permission bits of this kind: the attributes stand in for
// them, and the owner of a new file is its creator.
bool FileFactsOf(const std::string& path, TFileFacts& facts) {
  THandle h = OpenForQuery(path);
  BY_HANDLE_FILE_INFORMATION info;
  if (!h.Valid() || !::GetFileInformationByHandle(h.Get(), &info)) return false;
  facts.regular =
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 &&
      ::GetFileType(h.Get()) == FILE_TYPE_DISK;
  facts.links = info.nNumberOfLinks;
  facts.mode = info.dwFileAttributes;
  facts.owner = 0;
  facts.group = 0;
  facts.device = info.dwVolumeSerialNumber;
  facts.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  facts.modified =
      static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                           info.ftLastWriteTime.dwLowDateTime);
  return true;
}

bool IsLink(const std::string& path) {
  DWORD a;
  return AttributesOf(path, a) && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The original and its new version are both open while one replaces the
// other, so the rename is the one with POSIX semantics: the old file's
// handles go on reading the old bytes. Systems before it get the classic move.
bool ReplaceFile(const std::string& from, const std::string& to, std::string& error) {
  // FileRenameInfoEx (Windows 10), which mingw-w64's headers hide behind a
  // version test that no _WIN32_WINNT value passes cleanly.
  constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  THandle h(::CreateFileW(ApiPath(from).c_str(), DELETE | SYNCHRONIZE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, 0, nullptr));
  DWORD failure = ::GetLastError();
  if (h.Valid()) {
    const std::wstring target = ApiPath(FullPath(to));
    const size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<uint8_t> buf(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, target.data(), nameBytes);
    if (::SetFileInformationByHandle(h.Get(), kRenameInfoEx, info, static_cast<DWORD>(buf.size())))
      return true;
    failure = ::GetLastError();
    h.Close();
    if (failure == ERROR_INVALID_PARAMETER || failure == ERROR_NOT_SUPPORTED) {
      if (::MoveFileExW(ApiPath(from).c_str(), ApiPath(to).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
      failure = ::GetLastError();
    }
  }
  error = "Cannot put \"" + from + "\" in the place of \"" + to + "\": " + SystemMessage(failure);
  return false;
}

int64_t FreeBytes(const std::string& path) {
  TQuietDrives quiet;
  std::wstring root = DriveRoot(path);
  ULARGE_INTEGER available;
  if (root.empty() || !::GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) return -1;
  return static_cast<int64_t>(available.QuadPart);
}

uint32_t ClusterSize(const std::string& path) {
  TQuietDrives quiet;
  std::wstring root = DriveRoot(path);
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (root.empty() || !::GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector,
                                           &freeClusters, &clusters))
    return 0;
  return sectorsPerCluster * bytesPerSector;
}

std::string MountPoint(const std::string& path) {
  std::wstring drive = Widen(DrivePart(path));
  if (!drive.empty()) ::CharUpperBuffW(drive.data(), static_cast<DWORD>(drive.size()));
  return Narrow(drive);
}

std::string TempFolder() {
  wchar_t buf[MAX_PATH + 2];
  DWORD n = ::GetTempPathW(MAX_PATH + 1, buf);
  std::string dir = n == 0 || n > MAX_PATH + 1 ? std::string() : Narrow(std::wstring_view(buf, n));
  while (!dir.empty() && static_cast<unsigned char>(dir.back()) <= ' ') dir.pop_back();
  return IncludeTrailingDelimiter(dir);
}

std::string ProgramPath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return Narrow(std::wstring_view(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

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

bool OwnPlainFile(const std::string& path) {
  return !path.empty() && OpenOwnPlain(path, FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)
                              .Valid();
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

namespace {

TRenameCalls renameCalls = {::GetFileAttributesW, ::SetFileAttributesW, ::MoveFileExW};

// The names Windows keeps for devices in every folder.
bool ReservedName(std::string base) {
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (base == name) return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

}  // namespace

TRenameCalls SetRenameCalls(const TRenameCalls& calls) {
  const TRenameCalls former = renameCalls;
  renameCalls = calls;
  return former;
}

bool RenameFile(const std::string& from, const std::string& to) {
  const std::wstring target = ApiPath(to);
  const DWORD attributes = renameCalls.getAttributes(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    renameCalls.setAttributes(target.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  return renameCalls.move(ApiPath(from).c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RenameToNewName(const std::string& from, const std::string& to) {
  return ::MoveFileExW(ApiPath(from).c_str(), ApiPath(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool NameExists(const std::string& path) {
  DWORD attributes;
  return AttributesOf(path, attributes);
}

// The part of the name before its first dot, blanks and dots at its end
// dropped, decides ("nul.txt", "COM1 .log", "c:\\x\\con").
bool IsDevice(const std::string& path) {
  std::string base = ExtractFileName(path);
  base = base.substr(0, base.find('.'));
  while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
  return ReservedName(base) || path.rfind("\\\\.\\", 0) == 0;
}

// Attributes say nothing here (a read-only folder takes new files, a
// forbidding access list shows in none): a file is made there and removed.
bool FolderWritable(const std::string& folder) {
  if (folder.empty()) return false;
  const std::string dir = IncludeTrailingDelimiter(FullPath(folder));
  const std::string stem = ".sondrel-probe-" + std::to_string(::GetCurrentProcessId()) + "-" +
                           std::to_string(::GetTickCount64()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + std::to_string(attempt);
    THandle probe(::CreateFileW(
        ApiPath(dir + name).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (probe.Valid()) return true;
    if (::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

// The user's local application data; the caller adds the program's own
// folder, as it does below the state folder elsewhere.
std::string UserStateFolder() {
  wchar_t* known = nullptr;
  std::string folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)) && known)
    folder = Narrow(known);
  ::CoTaskMemFree(known);
  if (folder.empty()) {
    const DWORD need = ::GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (need > 1) {
      std::wstring value(need, L'\0');
      const DWORD got = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), need);
      if (got > 0 && got < need) folder = Narrow(std::wstring_view(value.data(), got));
    }
  }
  return folder.empty() ? folder : IncludeTrailingDelimiter(folder);
}

}  // namespace platform

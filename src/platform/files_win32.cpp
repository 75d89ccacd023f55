#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/wide_win32.h"

// <windows.h> names ReplaceFileW so; the platform function of that name is meant here.
#undef ReplaceFile

namespace platform {
namespace {

bool AttributesOf(const std::string& path, DWORD& attributes) {
  if (path.empty()) return false;
  attributes = ::GetFileAttributesW(ApiPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES;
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

bool OwnPlainFile(const std::string& path) {
  return !path.empty() && OpenOwnPlain(path, FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)
                              .Valid();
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

}  // namespace platform

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

class TFind {
 public:
  explicit TFind(HANDLE h) : h_(h) {}
  ~TFind() {
    if (h_ != INVALID_HANDLE_VALUE) ::FindClose(h_);
  }
  TFind(const TFind&) = delete;
  TFind& operator=(const TFind&) = delete;
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return h_; }

 private:
  HANDLE h_;
};

// Opens a file or folder for its identity only (no read or write access).
THandle OpenForIdentity(const std::string& path) {
  return THandle(::CreateFileW(ApiPath(path).c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool IdentityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  THandle h = OpenForIdentity(path);
  return h.Valid() && ::GetFileInformationByHandle(h.Get(), &info);
}

}  // namespace

bool ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries) {
  entries.clear();
  WIN32_FIND_DATAW data;
  TFind find(::FindFirstFileExW(ApiPath(IncludeTrailingDelimiter(folder) + "*").c_str(),
                                FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
  if (!find.Valid()) return false;
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    TFolderEntry entry;
    entry.Name = Narrow(name);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) entry.Kind = TEntryKind::Folder;
    else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) entry.Kind = TEntryKind::Other;
    else entry.Kind = TEntryKind::File;
    entries.push_back(std::move(entry));
  } while (::FindNextFileW(find.Get(), &data));
  return true;
}

bool GetFolderId(const std::string& path, TFolderId& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!IdentityOf(path, info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  id.Device = info.dwVolumeSerialNumber;
  id.Inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

std::string ResolvedFolder(const std::string& folder) {
  std::string existing = IncludeTrailingDelimiter(FullPath(folder));
  std::string rest;
  while (!existing.empty()) {
    THandle h = OpenForIdentity(existing);
    if (h.Valid()) {
      wchar_t buf[32768];
      DWORD n = ::GetFinalPathNameByHandleW(h.Get(), buf, 32767, FILE_NAME_NORMALIZED);
      if (n == 0 || n >= 32767) break;
      std::wstring final(buf, n);
      if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) final = L"\\\\" + final.substr(8);
      else if (final.rfind(L"\\\\?\\", 0) == 0) final = final.substr(4);
      return IncludeTrailingDelimiter(Narrow(final)) + rest;
    }
    std::string without = existing;
    while (!without.empty() && without.back() == '\\') without.pop_back();
    const size_t cut = without.rfind('\\');
    if (cut == std::string::npos) break;
    rest = without.substr(cut + 1) + "\\" + rest;
    existing = without.substr(0, cut + 1);
  }
  return folder;
}

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  return IdentityOf(a, ia) && IdentityOf(b, ib) &&
         ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

// Not yet done on Windows: the folder is held by its path, not by an open
// handle, so a folder renamed during the walk is not followed.
TFolder::~TFolder() = default;

bool TFolder::Open(const std::string& path) {
  fPath = IncludeTrailingDelimiter(path);
  fHandle = FolderExists(fPath) ? 0 : -1;
  return fHandle == 0;
}

bool TFolder::OpenSub(const TFolder& parent, const std::string& name) {
  if (parent.fHandle != 0) {
    fHandle = -1;
    return false;
  }
  return Open(parent.fPath + name);
}

bool TFolder::List(std::vector<TFolderEntry>& entries) const {
  return fHandle == 0 && ListFolder(fPath, entries);
}

bool TFolder::Id(TFolderId& id) const { return fHandle == 0 && GetFolderId(fPath, id); }

// Long paths take the \\?\ form at every call, so the full path always opens.
std::string TFolder::OpenablePath(const std::string& shown, const std::string&) const {
  return shown;
}

// Not yet done on Windows: links are not resolved.
std::string ResolvedFilePath(const std::string& path) { return FullPath(path); }

// Not yet done on Windows: letter case and links are not yet taken into account.
bool PathInFolder(const std::string& path, const std::string& folder) {
  const std::string p = FullPath(path);
  const std::string f = IncludeTrailingDelimiter(FullPath(folder));
  return !f.empty() && p.compare(0, f.size(), f) == 0;
}

}  // namespace platform

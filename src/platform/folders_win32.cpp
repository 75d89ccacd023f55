/*
 * Lists Windows folders and identifies files and folders by volume serial number and file index.
 * The path-based functions open what a path names for a single question, while a TFolder keeps one
 * handle open and reads its entries from it in batches. OpenSub and EntryId go through the full
 * path stored by Open, not through the handle. ReadEntries, Id and EntryId return false as long as
 * no folder is open.
 */
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

bool IdentityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  THandle h = OpenForQuery(path);
  return h.Valid() && ::GetFileInformationByHandle(h.Get(), &info);
}

void IdFromInfo(const BY_HANDLE_FILE_INFORMATION& info, TFileId& id) {
  id.Device = info.dwVolumeSerialNumber;
  // The cast comes before the shift because shifting a 32-bit value by 32 is undefined. High 1 and
  // low 2 give 0x100000002.
  id.Inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// Held for listing, without delete sharing: the folder cannot be renamed or
// removed while the walk is in it.
HANDLE OpenForWalk(const std::string& path) {
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. With it a plain file can open
  // too, hence the attribute check below.
  HANDLE h = ::CreateFileW(ApiPath(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // TFolder takes nullptr for "not open"; INVALID_HANDLE_VALUE is not null and would pass for an
  // open folder.
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::CloseHandle(h);
    return nullptr;
  }
  return h;
}

TEntryKind KindOf(DWORD attributes) {
  // Tested first, so a link to a folder, which carries the directory attribute as well, counts as
  // Folder.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return TEntryKind::Folder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return TEntryKind::Other;
  return TEntryKind::File;
}

// Appends the entries of one buffer of directory records.
void TakeRecords(const uint8_t* buf, std::vector<TFolderEntry>& entries) {
  for (;;) {
    const auto* rec = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buf);
    // FileNameLength counts bytes and the name has no terminating null: 10 bytes are 5 characters.
    const std::wstring_view name(rec->FileName, rec->FileNameLength / sizeof(wchar_t));
    if (name != L"." && name != L"..")
      entries.push_back({Narrow(name), KindOf(rec->FileAttributes),
                         (rec->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    if (rec->NextEntryOffset == 0) return;
    buf += rec->NextEntryOffset;
  }
}

}  // namespace

// Call this straight after the failure: a further system call may replace the error.
std::string LastFolderError() { return SystemMessage(::GetLastError()); }

bool GetFolderId(const std::string& path, TFileId& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!IdentityOf(path, info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  IdFromInfo(info, id);
  return true;
}

bool GetFileId(const std::string& path, TFileId& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!IdentityOf(path, info)) return false;
  IdFromInfo(info, id);
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  // Both paths must open, so a missing file is not the same as anything, not even itself.
  return IdentityOf(a, ia) && IdentityOf(b, ib) &&
         ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

TFolder::~TFolder() {
  if (FHandle != nullptr) ::CloseHandle(static_cast<HANDLE>(FHandle));
}

bool TFolder::Open(const std::string& path) {
  // FHandle is set anew below whether or not the opening succeeds, so after a failed Open the
  // object is closed and not left with the old folder.
  if (FHandle != nullptr) ::CloseHandle(static_cast<HANDLE>(FHandle));
  const std::string full = path.empty() ? std::string() : FullPath(path);
  FPath = full.empty() ? std::string() : IncludeTrailingDelimiter(full);
  FHandle = FPath.empty() ? nullptr : OpenForWalk(FPath);
  return FHandle != nullptr;
}

bool TFolder::OpenSub(const TFolder& parent, const std::string& name) {
  // A closed parent may have an empty FPath, and then `name` alone would be opened as a path of
  // its own.
  if (parent.FHandle == nullptr) {
    if (FHandle != nullptr) ::CloseHandle(static_cast<HANDLE>(FHandle));
    FHandle = nullptr;
    return false;
  }
  return Open(parent.FPath + name);
}

bool TFolder::ReadEntries(std::vector<TFolderEntry>& entries) const {
  entries.clear();
  if (FHandle == nullptr) return false;
  HANDLE h = static_cast<HANDLE>(FHandle);
  // Large enough for many records, aligned as the records are.
  std::vector<uint64_t> buf(64 * 1024 / sizeof(uint64_t));
  const DWORD bytes = static_cast<DWORD>(buf.size() * sizeof(uint64_t));
  auto* data = reinterpret_cast<uint8_t*>(buf.data());
  // The first call starts over, so the folder can be listed again.
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  // Each success brings the next batch. Were `kind` left at the restart class, the first batch
  // would come back forever.
  while (::GetFileInformationByHandleEx(h, kind, data, bytes)) {
    TakeRecords(data, entries);
    kind = FileIdBothDirectoryInfo;
  }
  // The loop ends only by a failed call, and this error is the regular end. After another one the
  // entries are dropped, so that part of a folder does not pass for the whole.
  if (::GetLastError() == ERROR_NO_MORE_FILES) return true;
  entries.clear();
  return false;
}

bool TFolder::Id(TFileId& id) const {
  BY_HANDLE_FILE_INFORMATION info;
  if (FHandle == nullptr || !::GetFileInformationByHandle(static_cast<HANDLE>(FHandle), &info))
    return false;
  IdFromInfo(info, id);
  return true;
}

bool TFolder::EntryId(const std::string& name, TFileId& id) const {
  return FHandle != nullptr && GetFileId(FPath + name, id);
}

// Long paths take the \\?\ form at every call, so the full path always opens.
std::string TFolder::OpenablePath(const std::string& shown, const std::string&) const {
  return shown;
}

}  // namespace platform

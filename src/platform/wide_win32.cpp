/*
 * Carries paths and messages between UTF-8 and the UTF-16 of the Windows API, and opens files
 * through it. Both open functions take their name from ApiPath, which rests on Widen. OpenOwnPlain
 * opens first and puts its questions to the open handle, so the file it checks is the one it
 * returns, even if the name is given to another meanwhile.
 */
#include "platform/wide_win32.h"

#include <aclapi.h>

#include <vector>

#include "platform/paths.h"
#include "platform/unicode.h"

namespace platform {
namespace {

// The security identifiers a file the calling process makes may belong to:
// the user's own and the default owner of its new objects (for an elevated
// administrator the Administrators group).
bool OwnerOfTheCaller(PSID owner) {
  // On failure the caller counts as not the owner.
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  THandle closer(token);
  for (TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
    // Asked twice: without a buffer for the size, then for the data. A kind that gives no size or
    // no data is skipped.
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    if (size == 0) continue;
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token, kind, buffer.data(), size, &size)) continue;
    // The identifier lies inside `buffer`, so it is compared before the buffer goes.
    PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                 : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    if (::EqualSid(sid, owner)) return true;
  }
  return false;
}

bool OwnedByTheCaller(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Needs a handle with READ_CONTROL. `owner` points into `descriptor`, which is therefore freed
  // only after the comparison.
  if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  const bool own = owner != nullptr && OwnerOfTheCaller(owner);
  ::LocalFree(descriptor);
  return own;
}

// A volume without access lists (FAT, exFAT) keeps no owners: each file
// there is anyone's.
bool KeepsOwners(HANDLE file) {
  DWORD flags = 0;
  // A volume that cannot be asked counts as keeping owners, so the owner is still checked.
  return !::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) ||
         (flags & FILE_PERSISTENT_ACLS) != 0;
}

bool PlainFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  // A link shows its reparse attribute here only because OpenOwnPlain opened the link itself. If
  // the query fails, the file is not plain.
  return ::GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0 &&
         ::GetFileType(file) == FILE_TYPE_DISK;
}

}  // namespace

THandle OpenOwnPlain(const std::string& path, DWORD access, DWORD share) {
  THandle h(::CreateFileW(ApiPath(path).c_str(), access | READ_CONTROL, share, nullptr,
                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  // The last error is still the one CreateFileW set.
  if (!h.Valid()) return h;
  if (PlainFile(h.Get()) && (!KeepsOwners(h.Get()) || OwnedByTheCaller(h.Get()))) return h;
  // Closed before the error is set, as closing could change it.
  h.Close();
  ::SetLastError(ERROR_ACCESS_DENIED);
  return h;
}

std::wstring Widen(std::string_view utf8) {
  std::u16string u16 = Utf8ToUtf16(utf8);
  // Unit by unit: wchar_t has 16 bits on Windows, so surrogate pairs pass unchanged.
  return std::wstring(u16.begin(), u16.end());
}

std::string Narrow(std::wstring_view wide) {
  return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

// The \\?\ form whatever the length: the plain form goes through the
// system's normalisation, which would drop a dot or a blank that ends a name.
std::wstring ApiPath(const std::string& path) {
  if (path.empty() || path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\\\.\\", 0) == 0)
    return Widen(path);
  const std::string full = FullPath(path);
  if (full.empty()) return Widen(path);
  // A share needs UNC in place of its two backslashes: \\server\share\a becomes
  // \\?\UNC\server\share\a, while C:\a becomes \\?\C:\a.
  if (full.rfind("\\\\", 0) == 0) return L"\\\\?\\UNC\\" + Widen(full.substr(2));
  return L"\\\\?\\" + Widen(full);
}

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  // The system allocates the buffer and stores its address in `text`, hence the cast and the
  // LocalFree. Inserts are ignored because no arguments are passed for them.
  DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = n && text ? Narrow(std::wstring_view(text, n)) : std::string();
  if (text) ::LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
    out.pop_back();
  // An unknown number still gives a text, such as "system error 12345".
  if (out.empty()) out = "system error " + std::to_string(error);
  return out;
}

THandle OpenForQuery(const std::string& path) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened. Links are followed here, unlike in
  // OpenOwnPlain.
  return THandle(::CreateFileW(ApiPath(path).c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

size_t DriveLength(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return 2;
  if (path.rfind("\\\\", 0) != 0) return 0;
  size_t server = path.find('\\', 2);
  // A server without a share, or an empty server name, is no drive part.
  if (server == std::string::npos || server == 2) return 0;
  size_t share = path.find('\\', server + 1);
  // For \\srv\share\x the backslashes are found at 5 and 11, so the length is 11.
  return share == std::string::npos ? path.size() : share;
}

}  // namespace platform

#include "platform/wide_win32.h"

#include "platform/paths.h"
#include "platform/unicode.h"

namespace platform {

std::wstring Widen(std::string_view utf8) {
  std::u16string u16 = Utf8ToUtf16(utf8);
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
  if (full.rfind("\\\\", 0) == 0) return L"\\\\?\\UNC\\" + Widen(full.substr(2));
  return L"\\\\?\\" + Widen(full);
}

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = n && text ? Narrow(std::wstring_view(text, n)) : std::string();
  if (text) ::LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
    out.pop_back();
  if (out.empty()) out = "system error " + std::to_string(error);
  return out;
}

THandle OpenForQuery(const std::string& path) {
  return THandle(::CreateFileW(ApiPath(path).c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace platform

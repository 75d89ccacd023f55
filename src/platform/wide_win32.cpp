/*
 * Turns UTF-8 text and paths into the UTF-16 that Windows calls take, and system messages back
 * into UTF-8. ApiPath widens a path and gives it the long form only when needed; OpenForQuery
 * sends its path through it.
 */
#include "platform/wide_win32.h"

#include "platform/unicode.h"

namespace platform {
namespace {

// Below this the plain form works everywhere (the limit counts the NUL).
constexpr size_t kPlainPathLimit = MAX_PATH - 12;

// The first call returns the size with the NUL, the second the length without it, so a result of
// need or more means the path did not fit after all. A failure gives the path back unchanged.
std::wstring FullWide(const std::wstring& path) {
  DWORD need = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (need == 0) return path;
  std::wstring out(need, L'\0');
  DWORD got = ::GetFullPathNameW(path.c_str(), need, out.data(), nullptr);
  if (got == 0 || got >= need) return path;
  out.resize(got);
  return out;
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
  std::u16string u16 = Utf8ToUtf16(utf8);
  return std::wstring(u16.begin(), u16.end());
}

std::string Narrow(std::wstring_view wide) {
  return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

std::wstring ApiPath(const std::string& path) {
  std::wstring wide = Widen(path);
  if (wide.empty() || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  if (wide.size() < kPlainPathLimit) return wide;
  // Made absolute first, because Windows does not resolve . or .. or forward slashes behind \\?\.
  // A share \\server\x becomes \\?\UNC\server\x.
  std::wstring full = FullWide(wide);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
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
  // Backup semantics are what lets CreateFileW open a folder.
  return THandle(::CreateFileW(ApiPath(path).c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace platform

/*
 * FullPath lets the system complete a path, and ResolvedPath opens what lies there and asks for
 * the final name of the handle, which follows links. ResolvedFolder and ResolvedFilePath start
 * from the full path and fall back to the nearest existing folder when something is missing.
 * PathInFolder compares full paths only and follows no links, so callers that care about links
 * resolve both sides first.
 */
#include <vector>

#include "platform/paths.h"
#include "platform/wide_win32.h"

namespace platform {

std::string FullPath(const std::string& path) {
  std::wstring wide = Widen(path.empty() ? "." : path);
  // Asked with no buffer, the call returns the size including the terminating zero; the second
  // call returns the length without it. So got >= need means the result no longer fits, as when
  // the current directory changed in between.
  DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return {};
  std::wstring out(need, L'\0');
  DWORD got = ::GetFullPathNameW(wide.c_str(), need, out.data(), nullptr);
  if (got == 0 || got >= need) return {};
  out.resize(got);
  return Narrow(out);
}

std::string ResolvedPath(const std::string& path) {
  THandle h = OpenForQuery(path);
  if (!h.Valid()) return {};
  std::vector<wchar_t> buf(32768);
  DWORD n = ::GetFinalPathNameByHandleW(h.Get(), buf.data(), static_cast<DWORD>(buf.size()),
                                        FILE_NAME_NORMALIZED);
  if (n == 0 || n >= buf.size()) return {};
  std::wstring final(buf.data(), n);
  // The final name carries a prefix: "\\?\UNC\server\share" becomes "\\server\share" and
  // "\\?\C:\a" becomes "C:\a". The UNC form is tested first because the shorter prefix matches it
  // too.
  if (final.rfind(L"\\\\?\\UNC\\", 0) == 0)
    final = L"\\\\" + final.substr(8);
  else if (final.rfind(L"\\\\?\\", 0) == 0)
    final = final.substr(4);
  return Narrow(final);
}

std::string ResolvedFolder(const std::string& folder) {
  std::string existing = IncludeTrailingDelimiter(FullPath(folder));
  std::string rest;
  while (!existing.empty()) {
    const std::string resolved = ResolvedPath(existing);
    if (!resolved.empty()) return IncludeTrailingDelimiter(resolved) + rest;
    std::string without = existing;
    while (!without.empty() && without.back() == '\\') without.pop_back();
    const size_t cut = without.rfind('\\');
    if (cut == std::string::npos) break;
    // Each round moves the last component to the front of rest: with only "C:\a\" there,
    // "C:\a\neu\tiefer\" ends as "C:\a\" + "neu\tiefer\".
    rest = without.substr(cut + 1) + "\\" + rest;
    existing = without.substr(0, cut + 1);
  }
  return folder;
}

std::string ResolvedFilePath(const std::string& path) {
  const std::string full = FullPath(path);
  if (full.empty()) return path;
  const std::string existing = ResolvedPath(full);
  if (!existing.empty()) return existing;
  // The file is not there, so only its folder can be resolved; the name stays as given.
  return ResolvedFolder(ExtractFilePath(full)) + ExtractFileName(full);
}

bool PathInFolder(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  const std::wstring p = Widen(FullPath(path));
  const std::wstring f = Widen(IncludeTrailingDelimiter(FullPath(folder)));
  // When FullPath fails for the folder, the added delimiter is all that is left, a size of 1.
  if (p.empty() || f.size() < 2) return false;
  // The folder named without its delimiter is the folder itself.
  const size_t n = p.size() + 1 == f.size() ? p.size() : f.size();
  // "C:\a\b" has 6 characters against 7 for "C:\a\b\", so 6 are compared and it counts as inside.
  // "C:\a\" has 5, is not one short, and fails here.
  if (p.size() < n) return false;
  return ::CompareStringOrdinal(p.data(), static_cast<int>(n), f.data(), static_cast<int>(n),
                                TRUE) == CSTR_EQUAL;
}

}  // namespace platform

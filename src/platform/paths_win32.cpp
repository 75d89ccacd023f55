/*
 * Works on Windows paths as UTF-8 text and widens them to UTF-16 where the system is asked or
 * lengths and letter case matter. The lexical half finds a root, supplies one from the current
 * folder if there is none, and folds dots behind it, keeping names the system would trim. The
 * resolving half opens the path and asks for the final name of the handle, climbing to an existing
 * parent when that fails. Both halves meet in the containment test's callers: it folds dots and
 * ignores case but follows no links, so links have to be resolved beforehand.
 */
#include <vector>

#include "platform/paths.h"
#include "platform/wide_win32.h"

namespace platform {

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of an absolute path's root ("C:\", "\\server\share\"); 0
// when the path is not absolute.
size_t RootLength(const std::string& path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && path[2] == '\\') return 3;
  if (path.rfind("\\\\", 0) != 0) return 0;
  // For "\\server\share\x" the delimiters found are at 8 and 14, so the root is 15 long; without
  // anything behind the share it is the whole path. "\\server" alone has no root.
  const size_t server = path.find('\\', 2);
  if (server == std::string::npos || server == 2) return 0;
  const size_t share = path.find('\\', server + 1);
  return share == std::string::npos ? path.size() : share + 1;
}

std::string SystemFullPath(const std::wstring& path) {
  // The first call gives the size with the terminator, the second the length without it. A second
  // result not below the first means the current folder changed to a longer one in between, and
  // counts as failure.
  DWORD need = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (need == 0) return {};
  std::wstring out(need, L'\0');
  DWORD got = ::GetFullPathNameW(path.c_str(), need, out.data(), nullptr);
  if (got == 0 || got >= need) return {};
  out.resize(got);
  return Narrow(out);
}

// The absolute folder a relative path starts from: the current folder, the
// current folder of another drive ("D:x"), or the current drive's root
// ("\\x"); with the part of `path` that follows it.
std::string AbsoluteBase(const std::string& path, std::string& rest) {
  // "D:x" is split into "D:", which the system expands to that drive's current folder, and the
  // rest "x".
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    rest = path.substr(2);
    return SystemFullPath(Widen(path.substr(0, 2)));
  }
  const std::string current = SystemFullPath(L".");
  if (!path.empty() && path[0] == '\\') {
    rest = path.substr(1);
    // With the current folder on a share, the added delimiter can make the root one longer than
    // `current`; substr then stops at its end and FullPath adds the delimiter again.
    const size_t root = RootLength(IncludeTrailingDelimiter(current));
    return root == 0 ? std::string() : current.substr(0, root);
  }
  rest = path;
  return current;
}

}  // namespace

// Lexical, unlike the system's own expansion, which drops a dot or a blank
// at the end of a name: "Buch Ende." and "Leer " are names NTFS holds.
std::string FullPath(const std::string& path) {
  std::string p = path.empty() ? "." : path;
  for (char& c : p)
    if (c == '/') c = '\\';
  // These prefixes tell the system to take the name literally, so dots behind them are left alone
  // too.
  if (p.rfind("\\\\?\\", 0) == 0 || p.rfind("\\\\.\\", 0) == 0) return p;
  size_t root = RootLength(p);
  if (root == 0) {
    std::string rest;
    const std::string base = AbsoluteBase(p, rest);
    if (base.empty()) return {};
    p = IncludeTrailingDelimiter(base) + rest;
    root = RootLength(p);
    if (root == 0) return {};
  }
  std::vector<std::string> parts;
  size_t start = root;
  while (start <= p.size()) {
    size_t end = p.find('\\', start);
    if (end == std::string::npos) end = p.size();
    const std::string part = p.substr(start, end - start);
    if (part == "..") {
      // Nothing above the root can be dropped: "C:\..\.." stays "C:\".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  // A root that lacks its delimiter is a bare "\\server\share", and then there are no parts to
  // join to it.
  std::string out = p.substr(0, root);
  for (size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : "\\") + parts[i];
  if (!parts.empty() && p.back() == '\\') out += '\\';
  return out;
}

std::string PathForProgram(const std::string& path) {
  const std::string full = FullPath(path);
  if (full.empty() || full.rfind("\\\\?\\", 0) == 0 || full.rfind("\\\\.\\", 0) == 0) return path;
  // Counted in UTF-16 units, as the system does; staying below MAX_PATH leaves room for the
  // terminator.
  bool plain = Widen(full).size() < MAX_PATH;
  for (size_t end = full.find('\\'); plain && end != std::string::npos;
       end = full.find('\\', end + 1))
    plain = end == 0 || (full[end - 1] != '.' && full[end - 1] != ' ');
  if (plain && full.back() != '.' && full.back() != ' ') return path;
  // A share takes the UNC form, its two leading backslashes replaced: "\\server\share\a." becomes
  // "\\?\UNC\server\share\a.".
  return full.rfind("\\\\", 0) == 0 ? "\\\\?\\UNC\\" + full.substr(2) : "\\\\?\\" + full;
}

namespace {

// Tells whether `path` opens the very file behind `h`: volume serial number and file index
// together name a file, however it is spelled.
bool SameIdentity(HANDLE h, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION a, b;
  THandle other = OpenForQuery(path);
  return other.Valid() && ::GetFileInformationByHandle(h, &a) &&
         ::GetFileInformationByHandle(other.Get(), &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

std::string ResolvedPath(const std::string& path) {
  THandle h = OpenForQuery(path);
  if (!h.Valid()) return {};
  std::vector<wchar_t> buf(32768);
  DWORD n = ::GetFinalPathNameByHandleW(h.Get(), buf.data(), static_cast<DWORD>(buf.size()),
                                        FILE_NAME_NORMALIZED);
  // On success n leaves out the terminator; for a buffer too small it is the size needed, which
  // the second test catches.
  if (n == 0 || n >= buf.size()) return {};
  std::wstring final(buf.data(), n);
  // The UNC prefix has to be tried first, since it also begins with the shorter "\\?\".
  if (final.rfind(L"\\\\?\\UNC\\", 0) == 0)
    final = L"\\\\" + final.substr(8);
  else if (final.rfind(L"\\\\?\\", 0) == 0)
    final = final.substr(4);
  // Wine's final name drops a dot or a blank that ends the last name; the
  // path as given still names the file then.
  std::string resolved = Narrow(final);
  return SameIdentity(h.Get(), resolved) ? resolved : FullPath(path);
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
    // Climbs one name a turn: for "C:\da\neu\tiefer\" with only C:\da there, the rest becomes
    // "tiefer\", then "neu\tiefer\". At a bare drive no delimiter is left and the loop ends.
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
  // A missing file cannot be opened for its final name, so its folder is resolved and the name
  // stays as spelled.
  return ResolvedFolder(ExtractFilePath(full)) + ExtractFileName(full);
}

bool PathInFolder(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  const std::wstring p = Widen(FullPath(path));
  const std::wstring f = Widen(IncludeTrailingDelimiter(FullPath(folder)));
  if (p.empty() || f.size() < 2) return false;
  // The folder named without its delimiter is the folder itself.
  const size_t n = p.size() + 1 == f.size() ? p.size() : f.size();
  if (p.size() < n) return false;
  // Ordinal comparison ignores case without a locale. The delimiter at the end of `f` keeps
  // "C:\a\bc" out of "C:\a\b\": both have 7 units, but the last ones differ.
  return ::CompareStringOrdinal(p.data(), static_cast<int>(n), f.data(), static_cast<int>(n),
                                TRUE) == CSTR_EQUAL;
}

}  // namespace platform

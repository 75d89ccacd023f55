/*
 * Brings POSIX paths into a form that can be compared, in two ways: by text alone, where dots are
 * folded without asking the disk, and through realpath, which needs something to exist. The
 * resolving side copes with missing names by climbing to the nearest ancestor that realpath
 * accepts and putting the rest back behind it. Failure shows as an empty string or as the input
 * handed back, with no error code.
 */
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/paths.h"

namespace platform {
namespace {

std::string CurrentDirectory() {
  std::vector<char> buf(PATH_MAX);
  // getcwd reports ERANGE when the buffer is too short, so it doubles until the name fits; another
  // error gives the empty string that FullPath passes on.
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

}  // namespace

std::string FullPath(const std::string& path) {
  std::string joined = path;
  if (path.empty() || path[0] != '/') {
    std::string cwd = CurrentDirectory();
    if (cwd.empty()) return {};
    joined = IncludeTrailingDelimiter(cwd) + path;
  }
  bool trailing = !joined.empty() && joined.back() == '/';
  std::vector<std::string> parts;
  std::stringstream in(joined);
  std::string part;
  while (std::getline(in, part, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root there is nothing to drop, so "/../a" becomes "/a".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  // A path ending in "." or ".." names a folder.
  if (path == "." || path == ".." ||
      (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0) ||
      (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0))
    trailing = true;
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  if (out.empty()) return "/";
  if (trailing) out += '/';
  return out;
}

std::string PathForProgram(const std::string& path) { return path; }

std::string ResolvedPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string out(resolved);
  ::free(resolved);
  return out;
}

std::string ResolvedFolder(const std::string& folder) {
  std::string existing = folder;
  std::string rest;
  while (!existing.empty()) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(existing.c_str(), nullptr),
                                                         &std::free);
    if (resolved) {
      std::string current = resolved.get();
      if (current.back() != '/') current += '/';
      return current + rest;
    }
    std::string trimmed = existing;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) break;
    // With only /tmp there, "/tmp/new/deep/" makes this grow from "deep/" to "new/deep/", which
    // then goes behind the resolved "/tmp/".
    rest = trimmed.substr(slash + 1) + "/" + rest;
    existing = trimmed.substr(0, slash + 1);
  }
  return folder;
}

std::string ResolvedFilePath(const std::string& path) {
  constexpr int kMaxLinks = 40;  // as the kernel's own limit
  std::string current = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(current.c_str(), nullptr),
                                                         &std::free);
    if (resolved) return resolved.get();
    const size_t slash = current.rfind('/');
    const std::string parent = slash == std::string::npos ? "./" : current.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? current : current.substr(slash + 1);
    char target[4096];
    const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
    // No link to follow: the folder is resolved and the last name kept as written.
    if (n <= 0) return ResolvedFolder(parent) + name;
    const std::string link(target, static_cast<size_t>(n));
    // A relative target counts from the link's own folder: "/a/l" holding "t.mp3" leads to
    // "/a/t.mp3".
    current = link[0] == '/' ? link : parent + link;
  }
  return ResolvedFolder(current);
}

// A plain prefix test that folds no dots and follows no links, so both arguments must already be
// in the same full or resolved form.
bool PathInFolder(const std::string& path, const std::string& folder) {
  return path.compare(0, folder.size(), folder) == 0;
}

}  // namespace platform

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "platform/folders.h"

namespace platform {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

TEntryKind KindByStat(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return TEntryKind::File;
  if (S_ISDIR(st.st_mode)) return TEntryKind::Folder;
  if (S_ISREG(st.st_mode)) return TEntryKind::File;
  return TEntryKind::Other;
}

}  // namespace

bool ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries) {
  entries.clear();
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return false;
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    TFolderEntry entry;
    entry.Name = name;
    switch (e->d_type) {
      case DT_REG: entry.Kind = TEntryKind::File; break;
      case DT_DIR: entry.Kind = TEntryKind::Folder; break;
      case DT_LNK:
      case DT_UNKNOWN: entry.Kind = KindByStat(base + name); break;
      default: entry.Kind = TEntryKind::Other; break;
    }
    entries.push_back(std::move(entry));
  }
  return true;
}

bool GetFolderId(const std::string& path, TFolderId& id) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  id.Device = static_cast<uint64_t>(st.st_dev);
  id.Inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

std::string ResolvedFolder(const std::string& folder) {
  std::string existing = folder;
  std::string rest;
  while (!existing.empty()) {
    std::unique_ptr<char, decltype(&std::free)> echt(::realpath(existing.c_str(), nullptr),
                                                     &std::free);
    if (echt) {
      std::string pfad = echt.get();
      if (pfad.back() != '/') pfad += '/';
      return pfad + rest;
    }
    std::string ohne = existing;
    while (!ohne.empty() && ohne.back() == '/') ohne.pop_back();
    const size_t slash = ohne.rfind('/');
    if (slash == std::string::npos) break;
    rest = ohne.substr(slash + 1) + "/" + rest;
    existing = ohne.substr(0, slash + 1);
  }
  return folder;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace platform

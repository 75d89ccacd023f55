// The parts of the folder walk that are the same on every platform.
#include "platform/folders.h"

#include <set>

#include "platform/name_order.h"
#include "platform/paths.h"

namespace platform {
namespace {

// The folder above a folder path ending in a delimiter; "" at the top.
std::string ParentFolder(const std::string& folder) {
  // "/a/b/" loses its last delimiter and gives "/a/"; "/" becomes empty and has no parent.
  std::string without = folder;
  while (!without.empty() && without.back() == kPathDelimiter) without.pop_back();
  const std::string parent = ExtractFilePath(without);
  // A parent must be strictly shorter than its folder, or the climb in FolderWithinAnyByIdentity
  // might not end.
  const bool above =
      parent.size() < folder.size() && !parent.empty() && parent.back() == kPathDelimiter;
  return above ? parent : std::string();
}

// Searches depth first, with one folder held open per level. `seen` is shared by the whole search,
// so a link back to a folder above does not make it run forever.
bool TreeHolds(const TFolder& open, const TFileId& file, std::set<TFileId>& seen) {
  TFileId id;
  if (open.Id(id) && !seen.insert(id).second) return false;
  std::vector<TFolderEntry> entries;
  // A folder that cannot be read counts as not holding the file, and the search goes on with its
  // siblings.
  if (!open.List(entries)) return false;
  for (const auto& e : entries) {
    if (e.Kind == TEntryKind::Folder) {
      TFolder sub;
      if (sub.OpenSub(open, e.Name) && TreeHolds(sub, file, seen)) return true;
    } else if (open.EntryId(e.Name, id) && id == file) {
      return true;
    }
  }
  return false;
}

}  // namespace

// As the pattern "*.mp3" matches on Windows: the extension in any case.
bool MatchesMp3(const std::string& name) {
  static const char kExt[] = ".mp3";
  constexpr size_t kLen = sizeof kExt - 1;
  if (name.size() < kLen) return false;
  for (size_t i = 0; i < kLen; ++i) {
    char c = name[name.size() - kLen + i];
    // Only A to Z are folded, so the locale has no say.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExt[i]) return false;
  }
  return true;
}

// A `folder` that does not exist has no identity, and nothing lies within it.
bool FolderWithinByIdentity(const std::string& path, const std::string& folder) {
  TFileId target;
  return GetFolderId(folder, target) && FolderWithinAnyByIdentity(path, {target});
}

bool FolderWithinAnyByIdentity(const std::string& path, const std::set<TFileId>& folders) {
  if (folders.empty()) return false;
  // Climbs from the resolved path to the top. Levels not made yet have no identity and are passed
  // over, so "/a/new/" is judged by "/a/" and what lies above it.
  for (std::string current = ResolvedFolder(path); !current.empty();
       current = ParentFolder(current)) {
    TFileId id;
    if (GetFolderId(current, id) && folders.count(id) != 0) return true;
  }
  return false;
}

// The set starts empty with each call, so an earlier search hides no folder from this one.
bool TreeHoldsFile(const std::string& folder, const TFileId& file) {
  TFolder open;
  std::set<TFileId> seen;
  return open.Open(folder) && TreeHolds(open, file, seen);
}

// The platform's ReadEntries fills the list; the order is imposed here, alike on all systems.
bool TFolder::List(std::vector<TFolderEntry>& entries) const {
  if (!ReadEntries(entries)) return false;
  SortByName(entries, [](const TFolderEntry& e) -> const std::string& { return e.Name; });
  return true;
}

bool ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries) {
  TFolder open;
  if (!open.Open(folder)) {
    // ReadEntries is not reached in this case, so entries from an earlier call are dropped here.
    entries.clear();
    return false;
  }
  return open.List(entries);
}

}  // namespace platform

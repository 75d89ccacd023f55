#include "tools/mp3_walk.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace sondrel {

namespace {

// A fifo, socket, device or dangling link under an MP3 name is reported,
// never opened: a fifo would wait for a writer.
void AddFile(const platform::TFolderEntry& entry, const std::string& path, TWalkResult& result) {
  if (entry.Kind == platform::TEntryKind::Other) {
    result.problems.push_back({path, "is not a plain file"});
  } else if (entry.Link && !platform::FileExists(path)) {
    result.problems.push_back({path, "cannot be read (a link to nothing)"});
  } else {
    result.files.push_back(path);
  }
}

// `folder` as it is shown; its entries are named below it.
void WalkFolder(const std::string& folder, TWalkResult& result) {
  std::vector<platform::TFolderEntry> entries;
  if (!platform::ListFolder(folder, entries)) {
    result.problems.push_back(
        {folder, "cannot search folder (" + platform::LastFolderError() + ")"});
    return;
  }
  // ListFolder gives the names in the order sondrel walks a folder, so that
  // both tell of the same files in the same order.
  const std::string below = platform::IncludeTrailingDelimiter(folder);
  for (const auto& entry : entries) {
    if (entry.Kind == platform::TEntryKind::Folder) {
      if (!entry.Link) WalkFolder(below + entry.Name, result);
    } else if (platform::MatchesMp3(entry.Name)) {
      AddFile(entry, below + entry.Name, result);
    }
  }
}

}  // namespace

TWalkResult CollectMp3Files(const std::vector<std::string>& paths) {
  TWalkResult result;
  for (const auto& path : paths) {
    if (platform::FolderExists(path)) {
      WalkFolder(path, result);
    } else {
      // Files, and names that do not exist: reading reports what is wrong.
      result.files.push_back(path);
    }
  }
  return result;
}

}  // namespace sondrel

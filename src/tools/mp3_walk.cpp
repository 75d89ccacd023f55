#include "tools/mp3_walk.h"

#include <filesystem>
#include <system_error>

#include "platform/folders.h"
#include "platform/name_order.h"

namespace sondrel {

namespace fs = std::filesystem;

namespace {

// A fifo, socket, device or dangling link under an MP3 name is reported,
// never opened: a fifo would wait for a writer.
void AddFile(const fs::directory_entry& entry, TWalkResult& result) {
  std::error_code ec;
  if (entry.is_regular_file(ec)) {
    result.files.push_back(entry.path().string());
  } else if (!entry.exists(ec)) {
    result.problems.push_back({entry.path().string(), "cannot be read (a link to nothing)"});
  } else {
    result.problems.push_back({entry.path().string(), "is not a plain file"});
  }
}

void WalkFolder(const fs::path& folder, TWalkResult& result) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    result.problems.push_back({folder.string(), "cannot search folder (" + ec.message() + ")"});
    return;
  }
  std::vector<fs::directory_entry> entries;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    entries.push_back(*it);
  }
  if (ec) {
    result.problems.push_back({folder.string(), "cannot search folder (" + ec.message() + ")"});
  }
  // In the order sondrel walks a folder, so that both tell of the same files
  // in the same order.
  platform::SortByName(entries,
                       [](const fs::directory_entry& e) { return e.path().filename().u8string(); });
  for (const auto& entry : entries) {
    std::error_code typeError;
    if (entry.is_symlink(typeError) && entry.is_directory(typeError)) continue;
    if (entry.is_directory(typeError)) {
      WalkFolder(entry.path(), result);
    } else if (platform::MatchesMp3(entry.path().filename().string())) {
      AddFile(entry, result);
    }
  }
}

}  // namespace

TWalkResult CollectMp3Files(const std::vector<std::string>& paths) {
  TWalkResult result;
  for (const auto& path : paths) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      WalkFolder(fs::path(path), result);
    } else {
      // Files, and names that do not exist: reading reports what is wrong.
      result.files.push_back(path);
    }
  }
  return result;
}

}  // namespace sondrel

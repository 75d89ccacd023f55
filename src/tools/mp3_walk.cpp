#include "tools/mp3_walk.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/folders.h"

namespace sondrel {

namespace fs = std::filesystem;

namespace {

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
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) {
              return a.path().filename().string() < b.path().filename().string();
            });
  for (const auto& entry : entries) {
    std::error_code typeError;
    if (entry.is_symlink(typeError) && entry.is_directory(typeError)) continue;
    if (entry.is_directory(typeError)) {
      WalkFolder(entry.path(), result);
    } else if (entry.is_regular_file(typeError) &&
               platform::MatchesMp3(entry.path().filename().string())) {
      result.files.push_back(entry.path().string());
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

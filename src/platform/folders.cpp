// The parts of the folder walk that are the same on every platform.
#include "platform/folders.h"

namespace platform {

// As the pattern "*.mp3" matches on Windows: the extension in any case.
bool MatchesMp3(const std::string& name) {
  static const char kExt[] = ".mp3";
  constexpr size_t kLen = sizeof kExt - 1;
  if (name.size() < kLen) return false;
  for (size_t i = 0; i < kLen; ++i) {
    char c = name[name.size() - kLen + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExt[i]) return false;
  }
  return true;
}

bool ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries) {
  TFolder open;
  if (!open.Open(folder)) {
    entries.clear();
    return false;
  }
  return open.List(entries);
}

}  // namespace platform

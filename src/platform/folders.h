// Folder enumeration for the walk over an MP3 tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class TEntryKind { File, Folder, Other };

struct TFolderEntry {
  std::string Name;
  TEntryKind Kind = TEntryKind::Other;
};

// The entries of `folder` in the file system's order, without "." and "..",
// hidden ones included. Links are followed to decide the kind; a dangling
// link counts as a file; fifos, sockets and devices are Other. False (and
// no entries) when the folder cannot be read.
bool ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries);

// True for a name ending in ".mp3" in any letter case: the one test of what
// counts as an MP3 file, for the harmoniser's walk and for sondrel-info.
bool MatchesMp3(const std::string& name);

// Identity of a folder (links followed), to notice one reached twice.
struct TFolderId {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  bool operator<(const TFolderId& o) const {
    return Device != o.Device ? Device < o.Device : Inode < o.Inode;
  }
};
bool GetFolderId(const std::string& path, TFolderId& id);

// An absolute folder path ending in '/' with the links of its existing part
// followed; the part that does not exist yet is appended as written.
std::string ResolvedFolder(const std::string& folder);

// True when both paths lead to the same existing file (links followed).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace platform

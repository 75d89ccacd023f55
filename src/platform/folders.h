// Folder enumeration for the walk over an MP3 tree.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace platform {

enum class TEntryKind { File, Folder, Other };

struct TFolderEntry {
  std::string Name;
  TEntryKind Kind = TEntryKind::Other;
  // The entry is a link (on Windows any reparse point); its kind is that of
  // what it leads to, a dangling one's File.
  bool Link = false;
};

// The entries of `folder` in name order (NameBefore of name_order.h: as NTFS
// lists a folder, whatever the file system), without "." and "..", hidden
// ones included. Links are followed to decide the kind; a dangling
// link counts as a file; fifos, sockets and devices are Other. False (and
// no entries) when the folder cannot be read.
bool ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries);

// Why the last folder of this thread that could not be opened or listed
// could not, in the system's words.
std::string LastFolderError();

// Identity of a folder (links followed), to notice one reached twice.
struct TFileId;

// An open folder of a walk. Subfolders are opened relative to it, so a tree
// is walked to any depth, whatever the system's limit on the length of a path.
class TFolder {
 public:
  TFolder() = default;
  ~TFolder();
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;

  // False when the folder cannot be opened (missing, not permitted).
  bool Open(const std::string& path);
  bool OpenSub(const TFolder& parent, const std::string& name);
  // The entries as ListFolder gives them, in name order; false when they
  // cannot be read.
  bool List(std::vector<TFolderEntry>& entries) const;
  bool Id(TFileId& id) const;
  // The identity of the entry `name` of this folder (links followed).
  bool EntryId(const std::string& name, TFileId& id) const;
  // A path that opens the entry `name` of this folder, whose full path is
  // `shown`: `shown` itself while the system takes it, else one through the
  // open folder.
  std::string OpenablePath(const std::string& shown, const std::string& name) const;

 private:
  // The entries in the order the file system gives them.
  bool ReadEntries(std::vector<TFolderEntry>& entries) const;
#ifdef _WIN32
  void* FHandle = nullptr;
  std::string FPath;  // the full path, delimiter included: subfolders open by it
#else
  int FHandle = -1;
#endif
};

// True for a name ending in ".mp3" in any letter case: the one test of what
// counts as an MP3 file, for the harmoniser's walk and for sondrel-info.
bool MatchesMp3(const std::string& name);

// Identifies a folder or a file: device and inode, on Windows the volume's
// serial number and the file's index.
struct TFileId {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  bool operator<(const TFileId& o) const {
    return Device != o.Device ? Device < o.Device : Inode < o.Inode;
  }
  bool operator==(const TFileId& o) const { return Device == o.Device && Inode == o.Inode; }
};
bool GetFolderId(const std::string& path, TFileId& id);
// The identity of the file or folder `path` names (links followed).
bool GetFileId(const std::string& path, TFileId& id);

// True when the folder `folder` is, by identity, the nearest existing folder
// of the folder path `path` or one of that folder's parents: `path` then lies
// in `folder` whatever the letters of its name (a case-blind file system)
// and however it is reached (links, bind mounts).
bool FolderWithinByIdentity(const std::string& path, const std::string& folder);
// The same for a set of folders: true when the nearest existing folder of
// `path` (links resolved) or a folder above it is, by identity, one of
// `folders`. A folder made below one of them after the set was taken counts.
bool FolderWithinAnyByIdentity(const std::string& path, const std::set<TFileId>& folders);

// True when a file below `folder` (links to folders followed, each folder
// once) is the file `file`, under whatever name.
bool TreeHoldsFile(const std::string& folder, const TFileId& file);

// True when both paths lead to the same existing file (links followed).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace platform

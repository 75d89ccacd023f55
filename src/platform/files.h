// Files and folders by their names: whether they exist and what they are,
// making, renaming and removing them. Paths are UTF-8 with the platform's
// delimiter (paths.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

bool FileExists(const std::string& path);    // a file that is not a folder
bool FolderExists(const std::string& path);  // a folder (links followed)

// Creates the folder with all missing parents; true when it exists
// afterwards. With `made`, the folders this call created are appended to it,
// parents first (also when a later one fails).
bool ForceDirectories(const std::string& path, std::vector<std::string>* made = nullptr);
// Removes the folder when it is empty; true when it was removed.
bool RemoveEmptyFolder(const std::string& path);
// Makes the file writable for its owner ("clearing the attributes").
bool MakeWritable(const std::string& path);
bool DeleteFileAt(const std::string& path);
// Size in bytes, or -1 when there is no such file.
int64_t FileSizeOf(const std::string& path);

// What putting a new file in an old one's place has to know of the old one.
struct TFileFacts {
  bool regular = false;  // a plain file (not a device, pipe or socket)
  uint64_t links = 0;    // the number of names (hard links) it has
  uint32_t mode = 0;     // permission bits
  uint32_t owner = 0;
  uint32_t group = 0;
  uint64_t device = 0;  // with `inode`: which file it is, under any name
  uint64_t inode = 0;   // (on Windows the volume's serial number and the file index)
  // When its content was last written: comparable between files of one
  // system only (nanoseconds since 1970 here, 100-nanosecond steps since
  // 1601 on Windows).
  int64_t modified = 0;
};
// Facts of the file `path` names, links followed; false when there is none.
bool FileFactsOf(const std::string& path, TFileFacts& facts);
// True when `path` itself is a symbolic link (on Windows a reparse point:
// a link or a junction), whatever it leads to.
bool IsLink(const std::string& path);
// Puts the file `from` in the place of `to` in one step (a reader sees the
// old file or the new one, never a mix) and flushes the folder's entry to
// the disk. On failure `error` says why and both files are as they were.
bool ReplaceFile(const std::string& from, const std::string& to, std::string& error);
// Gives the file `from` the name `to` in one step (a reader sees the old file
// or the new one), without waiting for the disk; false when it cannot. A
// read-only file at `to` is replaced too (Windows: its read-only attribute
// is cleared first, which NTFS asks for).
bool RenameFile(const std::string& from, const std::string& to);
#ifdef _WIN32
// The system calls RenameFile makes, for a test to stand in for: wine lets
// MoveFileExW replace a read-only file, which NTFS refuses. Returns the
// calls in force before.
struct TRenameCalls {
  unsigned long (*getAttributes)(const wchar_t* path);
  int (*setAttributes)(const wchar_t* path, unsigned long attributes);
  int (*move)(const wchar_t* from, const wchar_t* to, unsigned long flags);
};
TRenameCalls SetRenameCalls(const TRenameCalls& calls);
#endif

// Gives the file `from` the name `to` in one step, unless something (a
// file, a folder, a link) has that name already: then false, and nothing
// changes.
bool RenameToNewName(const std::string& from, const std::string& to);
// True when something has the name `path`: a file, a folder, a device, or a
// link, which is not followed (one that leads nowhere counts).
bool NameExists(const std::string& path);

// True when `path` names a device rather than a file: on Windows a reserved
// name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without extension, in
// any folder), elsewhere an existing device, fifo or socket.
bool IsDevice(const std::string& path);

// True when `path` names, itself and not through a link, a plain file that
// belongs to the calling user (on Windows: whose owner is the user or the
// owner the user's new files get, or any file of a volume that keeps no
// owners, such as FAT). A temporary file of the program's that a
// later run may take up is such a file; anything else under its name was
// put there by someone else.
bool OwnPlainFile(const std::string& path);

// True when the calling user may create files in the folder.
bool FolderWritable(const std::string& folder);

}  // namespace platform

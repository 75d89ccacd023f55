// File-system queries and changes the program and the tag library need.
// Paths are UTF-8 with the platform's delimiter (paths.h).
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

// A file made for another program to fill (the encoder's output): created
// new and empty where nothing exists yet, hidden on Windows, and held while
// the object holds it, so that RemoveUnheld, in this process or another,
// leaves it alone. A process that dies lets go of its files.
class THeldFile {
 public:
  THeldFile() = default;
  ~THeldFile() { Release(); }
  THeldFile(const THeldFile&) = delete;
  THeldFile& operator=(const THeldFile&) = delete;

  // False, with ErrorCode() set, when something exists under `path` (or
  // appeared and went while it was being made) or it cannot be created.
  bool Create(const std::string& path);
  // Makes the file one like any other (not hidden) and gives it the name
  // `to` in one step, as RenameFile does, still held: no RemoveUnheld can
  // take it between the two. False when it cannot be renamed.
  bool RenameTo(const std::string& to);
  // Removes the held file; false when it cannot be removed.
  bool Remove();
  // Lets go of the file and makes it one like any other (not hidden); the
  // file stays.
  void Release();
  int ErrorCode() const { return FErrorCode; }
  // True when Create failed for lack of permission (a folder that takes no
  // new file).
  bool Denied() const;

 private:
  std::string FPath;
#ifdef _WIN32
  void* FHandle = nullptr;
  bool FHidden = false;
#else
  int FFd = -1;
#endif
  int FErrorCode = 0;
};
// Removes the file `path` unless a THeldFile of a running process holds it,
// and only when it is the calling user's own plain file (OwnPlainFile), as
// seen on the file opened: true when no such file is there afterwards.
// Anything else under the name (a link, a folder, another user's file) is
// left alone, and false returned.
bool RemoveUnheld(const std::string& path);

// The lock that everyone who changes a file in this system takes on it
// first, so that one writer waits for another; a reader that must see no
// writer at work takes it for the moment it looks. Held for the file, not
// its name (on POSIX systems on the file itself; on Windows, whose file
// systems do not let a file that is open be replaced, by a semaphore named
// for the file's identity), and gone with the process. A writer that puts a
// new file in the old one's place holds the old one's lock until the new one
// is in place; so TryTake looks again when the name has come to show another
// file.
class TWriteLock {
 public:
  enum class TResult {
    Taken,
    Busy,    // held by another (in this process or another)
    NoFile,  // no plain file there (missing, a folder, a device)
  };
  TWriteLock() = default;
  ~TWriteLock() { Release(); }
  TWriteLock(const TWriteLock&) = delete;
  TWriteLock& operator=(const TWriteLock&) = delete;

  // Takes the lock of the file `path` names (links followed) without
  // waiting.
  TResult TryTake(const std::string& path);
  void Release();

 private:
#ifdef _WIN32
  void* FHandle = nullptr;
#else
  int FFd = -1;
#endif
};

// Free bytes available to the calling user on the file system holding
// `path` (or its nearest existing parent), for root the blocks reserved for
// it included; -1 when the query fails.
int64_t FreeBytes(const std::string& path);
// The file system's block size for `path`'s nearest existing folder; 0 when unknown.
uint32_t ClusterSize(const std::string& path);
// Mount point of the file system holding `path` ("drive part"); "" when unknown.
std::string MountPoint(const std::string& path);
#ifndef _WIN32
// A path as the mount tables (/proc/self/mounts, mountinfo) write it, with
// a blank, a tab, a line feed and a backslash as \ooo: written out.
std::string UnescapeMountField(const std::string& field);
#endif

// True when the calling user may create files in the folder.
bool FolderWritable(const std::string& folder);
// Where a user's programs keep state such as logs: $XDG_STATE_HOME, else
// ~/.local/state (on Windows the local application data); with a trailing
// delimiter, not created here; "" when none is known.
std::string UserStateFolder();

// $TMPDIR, else /tmp; with a trailing delimiter.
std::string TempFolder();
// Full path of the running program file.
std::string ProgramPath();

}  // namespace platform

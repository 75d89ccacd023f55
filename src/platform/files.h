// File-system queries and changes the program and the tag library need.
// Paths are UTF-8 with the platform's delimiter ('\\' on Windows, '/' elsewhere).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

#ifdef _WIN32
constexpr char kPathDelimiter = '\\';
// What ends a folder or drive part before a file's name.
constexpr char kNameDelimiters[] = "\\:";
#else
constexpr char kPathDelimiter = '/';
constexpr char kNameDelimiters[] = "/";
#endif

bool FileExists(const std::string& path);    // a file that is not a folder
bool FolderExists(const std::string& path);  // a folder (links followed)

// Absolute form of `path`, made against the current directory; "." and ".."
// resolved lexically, links not followed. Empty when the current directory
// cannot be determined for a relative path.
std::string FullPath(const std::string& path);
std::string IncludeTrailingDelimiter(const std::string& path);
std::string ExtractFilePath(const std::string& path);  // up to and incl. the last delimiter
std::string ExtractFileName(const std::string& path);  // behind the last delimiter
// The extension with its dot ("" when the last component has no dot).
std::string ExtractFileExt(const std::string& path);
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// Creates the folder with all missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);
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
  uint64_t device = 0;   // with `inode`: which file it is, under any name
  uint64_t inode = 0;    // (on Windows the volume's serial number and the file index)
};
// Facts of the file `path` names, links followed; false when there is none.
bool FileFactsOf(const std::string& path, TFileFacts& facts);
// `path` with every link in it resolved; "" when that fails.
std::string ResolvedPath(const std::string& path);
// Puts the file `from` in the place of `to` in one step (a reader sees the
// old file or the new one, never a mix) and flushes the folder's entry to
// the disk. On failure `error` says why and both files are as they were.
bool ReplaceFile(const std::string& from, const std::string& to, std::string& error);
// Gives the file `from` the name `to` in one step (a reader sees the old file
// or the new one), without waiting for the disk; false when it cannot.
bool RenameFile(const std::string& from, const std::string& to);

// Free bytes available to the calling user on the file system holding
// `path` (or its nearest existing parent), for root the blocks reserved for
// it included; -1 when the query fails.
int64_t FreeBytes(const std::string& path);
// The file system's block size for `path`'s nearest existing folder; 0 when unknown.
uint32_t ClusterSize(const std::string& path);
// Mount point of the file system holding `path` ("drive part"); "" when unknown.
std::string MountPoint(const std::string& path);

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

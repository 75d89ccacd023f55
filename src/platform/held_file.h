// Files held by a running process, which no other run's clean-up removes:
// the encoder's output while it is written, and the removal that respects
// the hold.
#pragma once

#include <string>

namespace platform {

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

}  // namespace platform

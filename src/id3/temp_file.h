// Temporary files of the tag writer. Each is named for the file it belongs
// to ("TagTemp-<hash of its identity>.<kind>"), created exclusively and readable
// by its owner only, so that nothing already there (a link planted by
// someone else) is ever opened, and so that a later run on the same file
// finds what a killed one left.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/stream.h"

namespace rillwerk {

// The kinds of temporary files, the extension of their names.
constexpr char kPartKind[] = "part";    // a file's new version while it is built beside it
constexpr char kCopyKind[] = "copy";    // a file's complete new version while it is copied into
                                        // the file (one with several names)
constexpr char kAudioKind[] = "audio";  // the audio parked in the temporary folder while the
                                        // start of a stream changes
constexpr char kKeptKind[] = "kept";    // a waiting new version that no longer fits its file,
                                        // kept aside for the user and never taken again

// "<folder>TagTemp-<16 hex digits>.<kind>", the digits a hash of the
// identity of the file `target` (device and inode, whatever name it is
// reached by; of the path itself when there is no such file): short whatever
// the length of the file's name, and the same for every run on that file.
std::string TagTempFileName(const std::string& folder, const std::string& target, const char* kind);

// Where temporaries go when the folder of the file they belong to takes no
// new file (a user who may write the file but not its folder): "sondrel" in
// the user's state folder. Unlike the shared temporary folder it outlasts a
// restart, as a complete new version waiting to be copied into its file
// must, and no other user may put files there. Ends in the delimiter; ""
// when the system names no state folder for the user.
std::string FallbackFolder();
// FallbackFolder, made when it is missing; "" when it cannot be.
std::string MakeFallbackFolder();

// Makes `target` hold exactly the first `size` bytes of `source` (all of
// them when `size` is negative), in place and on the disk. Room for a longer
// version is taken first, so that a full disk stops it before anything is
// overwritten; then the bytes are copied from the start on, and the rest is
// cut off (see TCopyRecord for what a stop half-way leaves). Raises
// platform::EStreamError.
void OverwriteInPlace(platform::TFileStream& target, platform::TFileStream& source,
                      int64_t size = -1);

// A temporary file that is deleted when the object goes, unless Keep() was
// called: the writer keeps a copy of the audio when the target has already
// been changed and the copy back failed.
class TTempFile {
 public:
  // Creates the file `name`; one left there by an earlier run that was
  // killed (the user's own plain file, held by no one) is removed first.
  // Raises platform::EStreamError when it cannot be created.
  explicit TTempFile(const std::string& name);
  ~TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  platform::TFileStream& Stream() { return *FStream; }
  const std::string& FileName() const { return FName; }
  void Keep(bool keep) { FKeep = keep; }

 protected:
  // A derived class creates its file itself, once it knows where.
  TTempFile() = default;
  // Creates the file as the public constructor does.
  void Create(const std::string& name);
  // Gives the file another name (in the same folder), durably, and opens it
  // again, as the user's own plain file only.
  void RenameForReading(const std::string& name);

 private:
  std::string FName;
  std::unique_ptr<platform::TFileStream> FStream;
  bool FKeep = false;
};

// The audio behind a tag in the temporary folder, named for `owner` (the
// file the tag belongs to; may be empty).
class TParkingFile : public TTempFile {
 public:
  explicit TParkingFile(const std::string& owner);
};

// The new version of a file, built beside it ("TagTemp-….part" in the
// folder of the file, links resolved) while the file itself stays untouched,
// and put in its place only once it is complete and on the disk. A kill at
// any moment therefore leaves the old file or the new one. Removed when the
// object goes without Commit.
class TReplacementFile : public TTempFile {
 public:
  // Raises platform::EStreamError when `original` is not a plain file,
  // nothing can be created in its folder nor, where that folder refuses new
  // files for lack of permission, in FallbackFolder, or an interrupted write
  // of it has not been finished yet (ClearUpTagTemporaries finishes it).
  // Writers of one file take its TWriteLock first: the temporaries of a
  // file are then theirs alone.
  explicit TReplacementFile(const std::string& original);

  // Puts the new version in the original's place with the original's
  // permission bits and, where allowed, its owner. A file with more than one
  // name (hard links), and one whose new version had to be built in
  // FallbackFolder, is overwritten from the new version instead, so that
  // every name keeps showing the same file and no new name is needed in its
  // folder: the complete new version, with the TCopyRecord of the original
  // behind it, is on the disk and named "TagTemp-….copy" before the copy
  // starts, so that ClearUpTagTemporaries can finish an interrupted copy,
  // and only that. Raises platform::EStreamError; the original is then
  // unchanged unless the error says so.
  void Commit(platform::TFileStream& original);

 private:
  void CommitByCopy(platform::TFileStream& original);

  std::string FTarget;  // the original's path, links resolved
  platform::TFileFacts FFacts;
  std::string FFolder;  // where its temporaries lie: the original's folder or FallbackFolder
};

// A temporary file an interrupted tag write of a file left, as
// FindTagTemporaries finds it.
struct TTagTemporary {
  std::string path;
  std::string kind;   // kCopyKind: a complete new version waiting to be copied in
  bool ours = false;  // the user's own plain file; anything else there is left alone
};

// What interrupted tag writes of `target` left beside it, in FallbackFolder
// and in the temporary folder; nothing is changed. Empty when `target` is
// not an existing plain file.
std::vector<TTagTemporary> FindTagTemporaries(const std::string& target);

// What ClearUpTagTemporaries did with one temporary file.
struct TClearedTemporary {
  enum class TOutcome {
    Removed,    // an unfinished new version or parked audio
    Finished,   // the complete new version was copied into the file it cut, and removed
    KeptAside,  // a new version that no longer fits the file, renamed to `detail`
    NotOurs,    // not the user's own plain file (a link, another's file): left alone
    Failed,     // could not be dealt with; `detail` says why
  };
  std::string path;
  TOutcome outcome = TOutcome::Removed;
  std::string detail;
};

// Finishes or removes what interrupted tag writes of `target` left (see
// FindTagTemporaries); the caller holds the file's TWriteLock, so none of it
// belongs to a write still at work. A complete new version waiting to be
// copied into the file is copied only when the file holds exactly what that
// copy, stopped, leaves (its TCopyRecord); else it is kept aside under a
// name of kind kKeptKind, the new version alone, and the file is left as it
// is. Unfinished new versions and parked audio are removed. What is not the
// user's own plain file is opened by nothing and left as it is.
std::vector<TClearedTemporary> ClearUpTagTemporaries(const std::string& target);

}  // namespace rillwerk

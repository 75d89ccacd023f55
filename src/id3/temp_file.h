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

// Makes `target` hold exactly the bytes of `source`, in place and on the
// disk. Room for a longer version is taken first, so that a full disk stops
// it before anything is overwritten. Raises platform::EStreamError.
void OverwriteInPlace(platform::TFileStream& target, platform::TFileStream& source);

// A temporary file that is deleted when the object goes, unless Keep() was
// called: the writer keeps a copy of the audio when the target has already
// been changed and the copy back failed.
class TTempFile {
 public:
  // Creates the file `name`; one left there by an earlier run that was
  // killed is removed first. Raises platform::EStreamError when it cannot be
  // created.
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
  // again for reading.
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
  explicit TReplacementFile(const std::string& original);

  // Puts the new version in the original's place with the original's
  // permission bits and, where allowed, its owner. A file with more than one
  // name (hard links), and one whose new version had to be built in
  // FallbackFolder, is overwritten from the new version instead, so that
  // every name keeps showing the same file and no new name is needed in its
  // folder: the complete new version is on the disk and named
  // "TagTemp-….copy" before the copy starts, so that an interrupted copy can
  // be finished by ClearUpTagTemporaries. Raises platform::EStreamError; the
  // original is then unchanged unless the error says so.
  void Commit(platform::TFileStream& original);

 private:
  void CommitByCopy(platform::TFileStream& original);

  std::string FTarget;  // the original's path, links resolved
  platform::TFileFacts FFacts;
  std::string FFolder;  // where its temporaries lie: the original's folder or FallbackFolder
};

// What ClearUpTagTemporaries did with one temporary file.
struct TClearedTemporary {
  std::string path;
  bool finished = false;  // the complete new version was copied into the file
  std::string error;      // why it is still there; empty when it is gone
};

// Finishes or removes what interrupted tag writes of `target` left: a
// complete new version waiting to be copied into the file (beside it or in
// FallbackFolder) is copied and removed; an unfinished new version there and
// audio parked for it in the temporary folder are removed. Nothing is done
// when `target` is not an existing plain file.
std::vector<TClearedTemporary> ClearUpTagTemporaries(const std::string& target);

}  // namespace rillwerk

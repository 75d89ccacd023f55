// Temporary files of the tag writer: "TagTemp.t<hex counter>", created
// exclusively so that nothing already there (a file, a link planted by
// someone else) is ever opened.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/stream.h"

namespace rillwerk {

// The first name "<temp folder>TagTemp.tNN" (upper-case hex, at least two
// digits, counting from 00) under which nothing exists yet.
std::string TagTempFileName();

// A temporary file that is deleted when the object goes, unless Keep() was
// called: the writer keeps a copy of the audio when the target file has
// already been changed and the copy back failed.
class TTempFile {
 public:
  // Creates the file in the temporary folder; raises platform::EStreamError when no
  // name can be created.
  TTempFile();
  ~TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  platform::TFileStream& Stream() { return *stream_; }
  const std::string& FileName() const { return name_; }
  void Keep(bool keep) { keep_ = keep; }

 protected:
  // Creates the file in `folder` (with its trailing delimiter).
  explicit TTempFile(const std::string& folder);

 private:
  std::string name_;
  std::unique_ptr<platform::TFileStream> stream_;
  bool keep_ = false;
};

// The new version of a file, built beside it ("TagTemp.tNN" in the folder
// of the file, links resolved) while the file itself stays untouched, and
// put in its place only once it is complete and on the disk. A kill at any
// moment therefore leaves the old file or the new one. Removed when the
// object goes without Commit.
class TReplacementFile : public TTempFile {
 public:
  // Raises platform::EStreamError when `original` is not a plain file or nothing can
  // be created in its folder.
  explicit TReplacementFile(const std::string& original);

  // Puts the new version in the original's place with the original's
  // permission bits and, where allowed, its owner. A file with more than one
  // name (hard links) is overwritten from the new version instead, so that
  // every name keeps showing the same file; should that copy fail midway,
  // the new version stays beside it and the error names it. Raises
  // platform::EStreamError; the original is then unchanged unless the error says so.
  void Commit(platform::TFileStream& original);

 private:
  void CommitByCopy(platform::TFileStream& original);
  static void Reserve(platform::TFileStream& original, int64_t size);

  std::string target_;  // the original's path, links resolved
  platform::TFileFacts facts_;
};

}  // namespace rillwerk

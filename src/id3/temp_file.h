// Temporary files of the tag writer: "TagTemp.t<hex counter>" in the
// temporary folder, created exclusively so that nothing already there
// (a file, a link planted by someone else) is ever opened.
#pragma once

#include <memory>
#include <string>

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
  // Creates the file; raises EStreamError when no name can be created.
  TTempFile();
  ~TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  platform::TFileStream& Stream() { return *stream_; }
  const std::string& FileName() const { return name_; }
  void Keep(bool keep) { keep_ = keep; }

 private:
  std::string name_;
  std::unique_ptr<platform::TFileStream> stream_;
  bool keep_ = false;
};

}  // namespace rillwerk

#include "id3/temp_file.h"

#include <cstdio>

#include "platform/files.h"

namespace rillwerk {
namespace {

constexpr char kTempPrefix[] = "TagTemp.t";
// Exclusive creation fails on a name that exists (or on a dangling link the
// existence test cannot see); that many names are tried before giving up.
constexpr unsigned kMaxCreateAttempts = 4096;

std::string TempName(unsigned counter) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%02X", counter);
  return platform::IncludeTrailingDelimiter(platform::TempFolder()) + kTempPrefix + hex;
}

bool NameTaken(const std::string& name) { return platform::FileExists(name) || platform::FolderExists(name); }

}  // namespace

std::string TagTempFileName() {
  unsigned counter = 0;
  while (NameTaken(TempName(counter))) ++counter;
  return TempName(counter);
}

TTempFile::TTempFile() {
  std::string lastError = "no name tried";
  for (unsigned counter = 0; counter < kMaxCreateAttempts; ++counter) {
    std::string name = TempName(counter);
    if (NameTaken(name)) continue;
    try {
      stream_ = std::make_unique<platform::TFileStream>(name, platform::TFileMode::fmCreateNew);
      name_ = name;
      return;
    } catch (const platform::EStreamError& e) {
      lastError = e.what();
      if (!platform::FolderExists(platform::TempFolder())) break;
    }
  }
  throw platform::EStreamError("Cannot create a temporary file: " + lastError);
}

TTempFile::~TTempFile() {
  stream_.reset();
  if (!keep_) platform::DeleteFileAt(name_);
}

}  // namespace rillwerk

#include "id3/temp_file.h"

#include <cstdio>
#include <vector>

namespace rillwerk {
namespace {

constexpr char kTempPrefix[] = "TagTemp.t";
// Exclusive creation fails on a name that exists (or on a dangling link the
// existence test cannot see); that many names are tried before giving up.
constexpr unsigned kMaxCreateAttempts = 4096;

std::string TempName(const std::string& folder, unsigned counter) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%02X", counter);
  return folder + kTempPrefix + hex;
}

bool NameTaken(const std::string& name) { return platform::FileExists(name) || platform::FolderExists(name); }

std::string ResolvedOriginal(const std::string& original) {
  platform::TFileFacts facts;
  if (!FileFactsOf(original, facts) || !facts.regular) {
    throw platform::EStreamError("\"" + original + "\" is not a plain file");
  }
  std::string resolved = platform::ResolvedPath(original);
  if (resolved.empty()) throw platform::EStreamError("Cannot resolve \"" + original + "\"");
  return resolved;
}

}  // namespace

std::string TagTempFileName() {
  const std::string folder = platform::IncludeTrailingDelimiter(platform::TempFolder());
  unsigned counter = 0;
  while (NameTaken(TempName(folder, counter))) ++counter;
  return TempName(folder, counter);
}

TTempFile::TTempFile() : TTempFile(platform::IncludeTrailingDelimiter(platform::TempFolder())) {}

TTempFile::TTempFile(const std::string& folder) {
  std::string lastError = "no name tried";
  for (unsigned counter = 0; counter < kMaxCreateAttempts; ++counter) {
    std::string name = TempName(folder, counter);
    if (NameTaken(name)) continue;
    try {
      stream_ = std::make_unique<platform::TFileStream>(name, platform::TFileMode::fmCreateNew);
      name_ = name;
      return;
    } catch (const platform::EStreamError& e) {
      lastError = e.what();
      if (!platform::FolderExists(folder)) break;
    }
  }
  throw platform::EStreamError("Cannot create a temporary file: " + lastError);
}

TTempFile::~TTempFile() {
  stream_.reset();
  if (!keep_ && !name_.empty()) platform::DeleteFileAt(name_);
}

TReplacementFile::TReplacementFile(const std::string& original)
    : TTempFile(platform::ExtractFilePath(ResolvedOriginal(original))), target_(platform::ResolvedPath(original)) {
  if (!FileFactsOf(target_, facts_)) throw platform::EStreamError("\"" + original + "\" is gone");
}

void TReplacementFile::Commit(platform::TFileStream& original) {
  if (facts_.links > 1) {
    CommitByCopy(original);
    return;
  }
  Stream().SetModeAndOwner(facts_.mode, facts_.owner, facts_.group);
  Stream().Flush();
  // Neither file may be open while one takes the other's place on Windows.
  Stream().Close();
  original.Close();
  std::string error;
  if (!platform::ReplaceFile(FileName(), target_, error)) throw platform::EStreamError(error);
  // The name now belongs to the file in the original's place.
  Keep(true);
}

// Room for a longer version is taken first, while the old bytes are still
// whole: a full disk then stops the write before anything is overwritten.
void TReplacementFile::Reserve(platform::TFileStream& original, int64_t size) {
  const int64_t oldSize = original.GetSize();
  if (size <= oldSize) return;
  try {
    original.SetPosition(oldSize);
    const std::vector<uint8_t> zeros(static_cast<size_t>(size - oldSize));
    original.WriteBuffer(zeros.data(), zeros.size());
    original.Flush();
  } catch (const platform::EStreamError&) {
    original.SetPosition(oldSize);
    original.TruncateHere();
    throw;
  }
}

void TReplacementFile::CommitByCopy(platform::TFileStream& original) {
  Stream().Flush();
  const int64_t size = Stream().GetSize();
  Reserve(original, size);
  Keep(true);
  try {
    original.SetPosition(0);
    Stream().SetPosition(0);
    if (original.CopyFrom(Stream(), size) != size) throw platform::EStreamError("Stream read error");
    original.TruncateHere();
    original.Flush();
  } catch (const platform::EStreamError& e) {
    throw platform::EStreamError(std::string(e.what()) + "; the file is incomplete, its new version is \"" +
                       FileName() + "\"");
  }
  Keep(false);
}

}  // namespace rillwerk

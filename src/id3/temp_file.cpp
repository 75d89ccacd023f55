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

bool NameTaken(const std::string& name) { return FileExists(name) || FolderExists(name); }

std::string ResolvedOriginal(const std::string& original) {
  TFileFacts facts;
  if (!FileFactsOf(original, facts) || !facts.regular) {
    throw EStreamError("\"" + original + "\" is not a plain file");
  }
  std::string resolved = ResolvedPath(original);
  if (resolved.empty()) throw EStreamError("Cannot resolve \"" + original + "\"");
  return resolved;
}

}  // namespace

std::string TagTempFileName() {
  const std::string folder = IncludeTrailingDelimiter(TempFolder());
  unsigned counter = 0;
  while (NameTaken(TempName(folder, counter))) ++counter;
  return TempName(folder, counter);
}

TTempFile::TTempFile() : TTempFile(IncludeTrailingDelimiter(TempFolder())) {}

TTempFile::TTempFile(const std::string& folder) {
  std::string lastError = "no name tried";
  for (unsigned counter = 0; counter < kMaxCreateAttempts; ++counter) {
    std::string name = TempName(folder, counter);
    if (NameTaken(name)) continue;
    try {
      stream_ = std::make_unique<TFileStream>(name, TFileMode::fmCreateNew);
      name_ = name;
      return;
    } catch (const EStreamError& e) {
      lastError = e.what();
      if (!FolderExists(folder)) break;
    }
  }
  throw EStreamError("Cannot create a temporary file: " + lastError);
}

TTempFile::~TTempFile() {
  stream_.reset();
  if (!keep_ && !name_.empty()) DeleteFileAt(name_);
}

TReplacementFile::TReplacementFile(const std::string& original)
    : TTempFile(ExtractFilePath(ResolvedOriginal(original))), target_(ResolvedPath(original)) {
  if (!FileFactsOf(target_, facts_)) throw EStreamError("\"" + original + "\" is gone");
}

void TReplacementFile::Commit(TFileStream& original) {
  if (facts_.links > 1) {
    CommitByCopy(original);
    return;
  }
  Stream().SetModeAndOwner(facts_.mode, facts_.owner, facts_.group);
  Stream().Flush();
  std::string error;
  if (!ReplaceFile(FileName(), target_, error)) throw EStreamError(error);
  // The name now belongs to the file in the original's place.
  Keep(true);
}

// Room for a longer version is taken first, while the old bytes are still
// whole: a full disk then stops the write before anything is overwritten.
void TReplacementFile::Reserve(TFileStream& original, int64_t size) {
  const int64_t oldSize = original.GetSize();
  if (size <= oldSize) return;
  try {
    original.SetPosition(oldSize);
    const std::vector<uint8_t> zeros(static_cast<size_t>(size - oldSize));
    original.WriteBuffer(zeros.data(), zeros.size());
    original.Flush();
  } catch (const EStreamError&) {
    original.SetPosition(oldSize);
    original.TruncateHere();
    throw;
  }
}

void TReplacementFile::CommitByCopy(TFileStream& original) {
  Stream().Flush();
  const int64_t size = Stream().GetSize();
  Reserve(original, size);
  Keep(true);
  try {
    original.SetPosition(0);
    Stream().SetPosition(0);
    if (original.CopyFrom(Stream(), size) != size) throw EStreamError("Stream read error");
    original.TruncateHere();
    original.Flush();
  } catch (const EStreamError& e) {
    throw EStreamError(std::string(e.what()) + "; the file is incomplete, its new version is \"" +
                       FileName() + "\"");
  }
  Keep(false);
}

}  // namespace rillwerk

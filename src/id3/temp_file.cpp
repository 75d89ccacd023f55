#include "id3/temp_file.h"

#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"

namespace rillwerk {
namespace {

constexpr char kTempPrefix[] = "TagTemp-";
// 64-bit FNV-1a: a short, stable digest of a file's identity.
constexpr uint64_t kHashOffset = 0xcbf29ce484222325ULL;
constexpr uint64_t kHashPrime = 0x100000001b3ULL;

uint64_t Hash(const std::string& text) {
  uint64_t hash = kHashOffset;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= kHashPrime;
  }
  return hash;
}

platform::TFileFacts PlainFileFacts(const std::string& path) {
  platform::TFileFacts facts;
  if (!FileFactsOf(path, facts) || !facts.regular) {
    throw platform::EStreamError("\"" + path + "\" is not a plain file");
  }
  return facts;
}

std::string ResolvedOriginal(const std::string& original) {
  PlainFileFacts(original);
  std::string resolved = platform::ResolvedPath(original);
  if (resolved.empty()) throw platform::EStreamError("Cannot resolve \"" + original + "\"");
  return resolved;
}

std::string NameBeside(const std::string& resolved, const char* kind) {
  return TagTempFileName(platform::ExtractFilePath(resolved), resolved, kind);
}

// Room for a longer version is taken first, while the old bytes are still
// whole: a full disk then stops the write before anything is overwritten.
void Reserve(platform::TFileStream& target, int64_t size) {
  const int64_t oldSize = target.GetSize();
  if (size <= oldSize) return;
  try {
    target.SetPosition(oldSize);
    const std::vector<uint8_t> zeros(static_cast<size_t>(size - oldSize));
    target.WriteBuffer(zeros.data(), zeros.size());
    target.Flush();
  } catch (const platform::EStreamError&) {
    target.SetPosition(oldSize);
    target.TruncateHere();
    throw;
  }
}

// Makes `target` hold exactly the bytes of `source`, on the disk.
void CopyInto(platform::TFileStream& target, platform::TFileStream& source) {
  const int64_t size = source.GetSize();
  Reserve(target, size);
  target.SetPosition(0);
  source.SetPosition(0);
  if (target.CopyFrom(source, size) != size) throw platform::EStreamError("Stream read error");
  target.TruncateHere();
  target.Flush();
}

TClearedTemporary FinishCopy(const std::string& copy, const std::string& target) {
  TClearedTemporary done{copy, false, {}};
  try {
    platform::TFileStream source(copy, platform::TFileMode::fmOpenRead);
    platform::TFileStream file(target, platform::TFileMode::fmOpenReadWrite);
    CopyInto(file, source);
  } catch (const platform::EStreamError& e) {
    done.error = e.what();
    return done;
  }
  done.finished = true;
  if (!platform::DeleteFileAt(copy)) done.error = "Cannot remove \"" + copy + "\"";
  return done;
}

}  // namespace

std::string TagTempFileName(const std::string& folder, const std::string& target,
                            const char* kind) {
  platform::TFileFacts facts;
  const std::string identity =
      FileFactsOf(target, facts) ? std::to_string(facts.device) + ":" + std::to_string(facts.inode)
                                 : target;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Hash(identity)));
  return folder + kTempPrefix + hex + "." + kind;
}

TTempFile::TTempFile(const std::string& name) : FName(name) {
  // Exclusive creation fails on a name that exists (or on a link placed
  // there); one try more after removing what a killed run left.
  for (int attempt = 0;; ++attempt) {
    try {
      FStream = std::make_unique<platform::TFileStream>(name, platform::TFileMode::fmCreateNew);
      return;
    } catch (const platform::EStreamError& e) {
      if (attempt > 0 || !platform::DeleteFileAt(name)) {
        FName.clear();
        throw platform::EStreamError(std::string("Cannot create a temporary file: ") + e.what());
      }
    }
  }
}

TTempFile::~TTempFile() {
  FStream.reset();
  if (!FKeep && !FName.empty()) platform::DeleteFileAt(FName);
}

void TTempFile::RenameForReading(const std::string& name) {
  // Windows renames no file that is open.
  FStream->Close();
  std::string error;
  if (!platform::ReplaceFile(FName, name, error)) throw platform::EStreamError(error);
  FName = name;
  FStream = std::make_unique<platform::TFileStream>(FName, platform::TFileMode::fmOpenRead);
}

TParkingFile::TParkingFile(const std::string& owner)
    : TTempFile(TagTempFileName(platform::IncludeTrailingDelimiter(platform::TempFolder()), owner,
                                kAudioKind)) {}

TReplacementFile::TReplacementFile(const std::string& original)
    : TTempFile(NameBeside(ResolvedOriginal(original), kPartKind)),
      FTarget(platform::ResolvedPath(original)) {
  // Built on a file whose copy was cut short, the new version would carry
  // its damage; the waiting copy is finished first.
  const std::string waiting = NameBeside(FTarget, kCopyKind);
  if (platform::FileExists(waiting)) {
    throw platform::EStreamError("An interrupted write of \"" + FTarget +
                                 "\" is not finished; its new version waits in \"" + waiting +
                                 "\"");
  }
  FFacts = PlainFileFacts(FTarget);
}

void TReplacementFile::Commit(platform::TFileStream& original) {
  if (FFacts.links > 1) {
    CommitByCopy(original);
    return;
  }
  Stream().SetModeAndOwner(FFacts.mode, FFacts.owner, FFacts.group);
  Stream().Flush();
  // Neither file may be open while one takes the other's place on Windows.
  Stream().Close();
  original.Close();
  std::string error;
  if (!platform::ReplaceFile(FileName(), FTarget, error)) throw platform::EStreamError(error);
  // The name now belongs to the file in the original's place.
  Keep(true);
}

void TReplacementFile::CommitByCopy(platform::TFileStream& original) {
  Stream().Flush();
  RenameForReading(NameBeside(FTarget, kCopyKind));
  Keep(true);
  try {
    CopyInto(original, Stream());
  } catch (const platform::EStreamError& e) {
    throw platform::EStreamError(std::string(e.what()) +
                                 "; the file is incomplete, its new version is \"" + FileName() +
                                 "\"");
  }
  Keep(false);
}

std::vector<TClearedTemporary> ClearUpTagTemporaries(const std::string& target) {
  std::vector<TClearedTemporary> cleared;
  platform::TFileFacts facts;
  const std::string resolved = platform::ResolvedPath(target);
  if (resolved.empty() || !FileFactsOf(resolved, facts) || !facts.regular) return cleared;
  const std::string copy = NameBeside(resolved, kCopyKind);
  if (platform::FileExists(copy)) cleared.push_back(FinishCopy(copy, resolved));
  const std::string parked = TagTempFileName(
      platform::IncludeTrailingDelimiter(platform::TempFolder()), resolved, kAudioKind);
  for (const std::string& left : {NameBeside(resolved, kPartKind), parked}) {
    if (!platform::FileExists(left)) continue;
    TClearedTemporary done{left, false, {}};
    if (!platform::DeleteFileAt(left)) done.error = "Cannot remove \"" + left + "\"";
    cleared.push_back(done);
  }
  return cleared;
}

}  // namespace rillwerk

#include "id3/temp_file.h"

#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"

namespace rillwerk {
namespace {

constexpr char kTempPrefix[] = "TagTemp-";
// The folder of this system's own state below the user's state folder.
constexpr char kStateName[] = "sondrel";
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

// The folders where temporaries of the file `resolved` may lie: its own,
// and FallbackFolder.
std::vector<std::string> TemporaryFolders(const std::string& resolved) {
  std::vector<std::string> folders{platform::ExtractFilePath(resolved)};
  const std::string fallback = FallbackFolder();
  if (!fallback.empty() && fallback != folders.front()) folders.push_back(fallback);
  return folders;
}

// Extends `target` to `size` bytes, on the disk; a failure takes the
// extension back.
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

TClearedTemporary FinishCopy(const std::string& copy, const std::string& target) {
  TClearedTemporary done{copy, false, {}};
  try {
    platform::TFileStream source(copy, platform::TFileMode::fmOpenRead);
    platform::TFileStream file(target, platform::TFileMode::fmOpenReadWrite);
    OverwriteInPlace(file, source);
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

std::string FallbackFolder() {
  const std::string state = platform::UserStateFolder();
  if (state.empty()) return state;
  return state + kStateName + platform::kPathDelimiter;
}

std::string MakeFallbackFolder() {
  const std::string folder = FallbackFolder();
  return !folder.empty() && platform::ForceDirectories(folder) ? folder : std::string();
}

void OverwriteInPlace(platform::TFileStream& target, platform::TFileStream& source) {
  const int64_t size = source.GetSize();
  // Room for a longer version is taken first, while the old bytes are still
  // whole.
  Reserve(target, size);
  target.SetPosition(0);
  source.SetPosition(0);
  if (target.CopyFrom(source, size) != size) throw platform::EStreamError("Stream read error");
  target.TruncateHere();
  target.Flush();
}

TTempFile::TTempFile(const std::string& name) { Create(name); }

void TTempFile::Create(const std::string& name) {
  FName = name;
  // Exclusive creation fails on a name that exists (or on a link placed
  // there); one try more after removing what a killed run left.
  for (int attempt = 0;; ++attempt) {
    try {
      FStream = std::make_unique<platform::TFileStream>(name, platform::TFileMode::fmCreateNew);
      return;
    } catch (const platform::EStreamError& e) {
      if (attempt > 0 || !platform::DeleteFileAt(name)) {
        FName.clear();
        throw platform::EStreamError(std::string("Cannot create a temporary file: ") + e.what(),
                                     e.Denied());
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
    : FTarget(ResolvedOriginal(original)), FFacts(PlainFileFacts(FTarget)) {
  // Built on a file whose copy was cut short, the new version would carry
  // its damage; the waiting copy is finished first.
  for (const std::string& folder : TemporaryFolders(FTarget)) {
    const std::string waiting = TagTempFileName(folder, FTarget, kCopyKind);
    if (platform::FileExists(waiting)) {
      throw platform::EStreamError("An interrupted write of \"" + FTarget +
                                   "\" is not finished; its new version waits in \"" + waiting +
                                   "\"");
    }
  }
  FFolder = platform::ExtractFilePath(FTarget);
  try {
    Create(TagTempFileName(FFolder, FTarget, kPartKind));
  } catch (const platform::EStreamError& e) {
    // A user who may write the file but not its folder: the new version is
    // built where the user may, and copied into the file.
    if (!e.Denied()) throw;
    FFolder = MakeFallbackFolder();
    if (FFolder.empty()) {
      throw platform::EStreamError(std::string(e.what()) +
                                   "; nor can a folder for it be made in the user's state folder");
    }
    Create(TagTempFileName(FFolder, FTarget, kPartKind));
  }
}

void TReplacementFile::Commit(platform::TFileStream& original) {
  if (FFacts.links > 1 || FFolder != platform::ExtractFilePath(FTarget)) {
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
  RenameForReading(TagTempFileName(FFolder, FTarget, kCopyKind));
  Keep(true);
  try {
    OverwriteInPlace(original, Stream());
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
  const std::vector<std::string> folders = TemporaryFolders(resolved);
  std::vector<std::string> unfinished;
  for (const std::string& folder : folders) {
    const std::string copy = TagTempFileName(folder, resolved, kCopyKind);
    if (platform::FileExists(copy)) cleared.push_back(FinishCopy(copy, resolved));
    unfinished.push_back(TagTempFileName(folder, resolved, kPartKind));
  }
  unfinished.push_back(TagTempFileName(platform::IncludeTrailingDelimiter(platform::TempFolder()),
                                       resolved, kAudioKind));
  for (const std::string& left : unfinished) {
    if (!platform::FileExists(left)) continue;
    TClearedTemporary done{left, false, {}};
    if (!platform::DeleteFileAt(left)) done.error = "Cannot remove \"" + left + "\"";
    cleared.push_back(done);
  }
  return cleared;
}

}  // namespace rillwerk

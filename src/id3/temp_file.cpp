#include "id3/temp_file.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "id3/copy_record.h"
#include "id3/digest.h"
#include "platform/files.h"
#include "platform/held_file.h"
#include "platform/paths.h"
#include "platform/places.h"

namespace rillwerk {
namespace {

constexpr char kTempPrefix[] = "TagTemp-";
// The folder of this system's own state below the user's state folder.
constexpr char kStateName[] = "sondrel";
// Copies kept aside for one file at most: the first free of "….kept",
// "…-2.kept" and so on.
constexpr int kMostKept = 100;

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

using TOutcome = TClearedTemporary::TOutcome;

// What has the name a new temporary file needs: a link is taken away (never
// followed), a file only when it is the user's own and no one holds it.
bool RemoveInTheWay(const std::string& name) {
  return platform::IsLink(name) ? platform::DeleteFileAt(name) : platform::RemoveUnheld(name);
}

// Gives the waiting copy `copy` the first free name of kind kKeptKind beside
// it, which no run takes again; that name.
std::string KeepAside(const std::string& copy) {
  const std::string stem = copy.substr(0, copy.size() - (sizeof kCopyKind - 1) - 1);
  for (int n = 1; n <= kMostKept; ++n) {
    const std::string kept =
        stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + "." + kKeptKind;
    if (platform::RenameToNewName(copy, kept)) return kept;
    if (!platform::NameExists(kept)) break;
  }
  throw platform::EStreamError("Cannot give \"" + copy + "\" a name of its own");
}

// Copies the waiting new version into the file when the file is what the
// interrupted copy left; else keeps the new version aside.
TClearedTemporary FinishCopy(const std::string& copy, const std::string& target) {
  TClearedTemporary done{copy, TOutcome::Failed, {}};
  try {
    {
      platform::TFileStream waiting(copy, platform::TFileMode::fmOpenOwn);
      const std::optional<TCopyRecord> record = TCopyRecord::ReadFrom(waiting);
      platform::TFileStream file(target, platform::TFileMode::fmOpenReadWrite);
      if (record && record->LeftBy(file, waiting)) {
        OverwriteInPlace(file, waiting, record->NewSize());
        done.outcome = TOutcome::Finished;
      } else if (record) {
        // What is kept is the new version alone, an MP3 file like any other.
        waiting.SetPosition(record->NewSize());
        waiting.TruncateHere();
        waiting.Flush();
      }
    }
    if (done.outcome != TOutcome::Finished) {
      done.detail = KeepAside(copy);
      done.outcome = TOutcome::KeptAside;
      return done;
    }
  } catch (const platform::EStreamError& e) {
    done.detail = e.what();
    return done;
  }
  if (!platform::RemoveUnheld(copy)) {
    done.outcome = TOutcome::Failed;
    done.detail = "Cannot remove \"" + copy + "\"";
  }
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
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Digest(identity)));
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

void OverwriteInPlace(platform::TFileStream& target, platform::TFileStream& source, int64_t size) {
  if (size < 0) size = source.GetSize();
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
  // there); one try more after removing what a killed run left, or the link.
  for (int attempt = 0;; ++attempt) {
    try {
      FStream = std::make_unique<platform::TFileStream>(name, platform::TFileMode::fmCreateNew);
      return;
    } catch (const platform::EStreamError& e) {
      if (attempt > 0 || !platform::NameExists(name) || !RemoveInTheWay(name)) {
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
  FStream = std::make_unique<platform::TFileStream>(FName, platform::TFileMode::fmOpenOwn);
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
    if (platform::OwnPlainFile(waiting)) {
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
  // What an interrupted copy will have left is told by the original as it
  // is now; the record goes behind the new version.
  const int64_t size = Stream().GetSize();
  const TCopyRecord record = TCopyRecord::Of(original, size);
  Stream().SetPosition(size);
  record.AppendTo(Stream());
  Stream().Flush();
  RenameForReading(TagTempFileName(FFolder, FTarget, kCopyKind));
  Keep(true);
  try {
    OverwriteInPlace(original, Stream(), size);
  } catch (const platform::EStreamError& e) {
    throw platform::EStreamError(std::string(e.what()) +
                                 "; the file is incomplete, its new version is \"" + FileName() +
                                 "\"");
  }
  Keep(false);
}

std::vector<TTagTemporary> FindTagTemporaries(const std::string& target) {
  std::vector<TTagTemporary> found;
  platform::TFileFacts facts;
  const std::string resolved = platform::ResolvedPath(target);
  if (resolved.empty() || !FileFactsOf(resolved, facts) || !facts.regular) return found;
  std::vector<TTagTemporary> candidates;
  for (const std::string& folder : TemporaryFolders(resolved)) {
    for (const char* kind : {kCopyKind, kPartKind})
      candidates.push_back({TagTempFileName(folder, resolved, kind), kind, false});
  }
  candidates.push_back({TagTempFileName(platform::IncludeTrailingDelimiter(platform::TempFolder()),
                                        resolved, kAudioKind),
                        kAudioKind, false});
  for (TTagTemporary& candidate : candidates) {
    if (!platform::NameExists(candidate.path)) continue;
    candidate.ours = platform::OwnPlainFile(candidate.path);
    found.push_back(candidate);
  }
  return found;
}

std::vector<TClearedTemporary> ClearUpTagTemporaries(const std::string& target) {
  std::vector<TClearedTemporary> cleared;
  const std::string resolved = platform::ResolvedPath(target);
  for (const TTagTemporary& left : FindTagTemporaries(target)) {
    if (!left.ours) {
      cleared.push_back({left.path, TOutcome::NotOurs, {}});
    } else if (left.kind == kCopyKind) {
      cleared.push_back(FinishCopy(left.path, resolved));
    } else if (platform::RemoveUnheld(left.path)) {
      cleared.push_back({left.path, TOutcome::Removed, {}});
    } else {
      cleared.push_back({left.path, TOutcome::Failed, "Cannot remove \"" + left.path + "\""});
    }
  }
  return cleared;
}

}  // namespace rillwerk

#include "tools/info_edit.h"

#include "mpeg/mp3_file.h"
#include "tools/info_changes.h"
#include "tools/info_frame_edits.h"
#include "tools/info_report.h"

namespace sondrel {

using namespace rillwerk;
using json = nlohmann::ordered_json;

namespace {

TTagWriteMode WriteMode(TWriteChoice choice) {
  switch (choice) {
    case TWriteChoice::Both: return id3_both;
    case TWriteChoice::V1: return id3_v1;
    case TWriteChoice::V2: return id3_v2;
    case TWriteChoice::Existing: break;
  }
  return id3_existing;
}

TTagDeleteMode DeleteMode(TRemoveChoice choice) {
  switch (choice) {
    case TRemoveChoice::V1: return id3_del_v1;
    case TRemoveChoice::V2: return id3_del_v2;
    case TRemoveChoice::Both: break;
  }
  return id3_del_both;
}

TInfoProblem Failure(const char* what, TAudioError error) { return {AudioErrorName(error), what}; }

bool CannotOpen(TAudioError error) { return error == FileErr_NoFile || error == FileErr_FileOpenR; }

void ApplyFields(const TInfoOptions& o, TMP3File& file) {
  if (o.title) file.SetTitle(*o.title);
  if (o.artist) file.SetArtist(*o.artist);
  if (o.album) file.SetAlbum(*o.album);
  if (o.year) file.SetYear(*o.year);
  if (o.track) file.SetTrack(*o.track);
  if (o.genre) file.SetGenre(*o.genre);
  if (o.comment) file.SetComment(*o.comment);
}

// Which tags a write puts into the file. Frame edits change the ID3v2 tag
// alone, which is then written, with the ID3v1 tag when there is one.
TWriteChoice EffectiveWrite(const TInfoOptions& o, const TMP3File& file) {
  if (o.write) return *o.write;
  if (!o.EditsID3v2()) return TWriteChoice::Existing;
  const bool v1 = file.ID3v1Tag().Exists();
  if (o.EditsFields() && !v1 && !file.ID3v2Tag().Exists()) return TWriteChoice::Both;
  return v1 ? TWriteChoice::Both : TWriteChoice::V2;
}

struct TWrittenTags {
  bool v1 = false;
  bool v2 = false;
};

TWrittenTags WrittenTags(TWriteChoice write, const TMP3File& file) {
  switch (write) {
    case TWriteChoice::Both: return {true, true};
    case TWriteChoice::V1: return {true, false};
    case TWriteChoice::V2: return {false, true};
    case TWriteChoice::Existing: break;
  }
  const bool v1 = file.ID3v1Tag().Exists(), v2 = file.ID3v2Tag().Exists();
  if (!v1 && !v2) return {true, true};
  return {v1, v2};
}

}  // namespace

// Whether the removal or the write the options ask for reaches the ID3v2 tag.
bool TouchesID3v2(const TInfoOptions& o, const TMP3File& file) {
  const bool removes = o.remove && *o.remove != TRemoveChoice::V1;
  return removes || (o.Writes() && WrittenTags(EffectiveWrite(o, file), file).v2);
}

// Whether the write the options ask for puts the ID3v2 tag that was read
// back into the file (after removing it, nothing of it is put back).
bool WritesID3v2Back(const TInfoOptions& o, const TMP3File& file) {
  const bool removesIt = o.remove && *o.remove != TRemoveChoice::V1;
  return !removesIt && TouchesID3v2(o, file);
}

// An ID3v2 tag that claims more bytes than the file holds cannot be replaced
// or removed (where the audio begins is unknown). Found before anything is
// written, so that the ID3v1 tag is not changed on its own either.
bool ID3v2PastTheEnd(const TMP3File& file) {
  return file.ID3v2Tag().Exists() && int64_t{file.ID3v2Tag().Size()} > file.FileSize();
}

namespace {

// The removal of --dry-run: the tags the file would have afterwards, as a
// new read would find them.
void RemoveInMemory(TRemoveChoice choice, TMP3File& file) {
  if (choice != TRemoveChoice::V2) file.ID3v1Tag().Clear();
  if (choice != TRemoveChoice::V1) file.ID3v2Tag().Clear();
}

json DryRunReport(const std::string& path, TMP3File& file, const json& before,
                  const json& untouched, TWrittenTags written) {
  if (written.v1) file.FillNewID3v1();
  json after = untouched;
  if (written.v1) after["id3v1"] = DescribeID3v1Tag(file.ID3v1Tag(), true);
  if (written.v2) after["id3v2"] = DescribeID3v2Tag(file.ID3v2Tag(), true);
  json report = DescribeFile(path, file);
  report["id3v1"] = after["id3v1"];
  report["id3v2"] = after["id3v2"];
  report["dry_run"] = true;
  report["changes"] = DescribeChanges(before, after);
  return report;
}

}  // namespace

TEditOutcome EditFile(const std::string& path, const TInfoOptions& options,
                      const TEditInputs& inputs) {
  TEditOutcome outcome;
  TMP3File file;
  TAudioError read = file.ReadFromFile(path);
  if (CannotOpen(read)) {
    outcome.problem = Failure("cannot be read", read);
    return outcome;
  }
  if (TouchesID3v2(options, file) && ID3v2PastTheEnd(file)) {
    outcome.problem = Failure(
        "tags not changed, the ID3v2 tag claims to reach past the end of the file; the file is "
        "left unchanged",
        Mp3ERR_Cache);
    return outcome;
  }
  // Written back, a tag read only in part would lose what was not read.
  // Found before anything is written, the ID3v1 tag included.
  if (WritesID3v2Back(options, file) && file.ID3v2Tag().ReadInPart()) {
    outcome.problem =
        TInfoProblem{read == FileErr_None ? "" : AudioErrorName(read),
                     "tags not written, the ID3v2 tag was read only in part (" +
                         file.ID3v2Tag().WhyReadInPart() + "); the file is left unchanged"};
    return outcome;
  }
  const json before = DescribeTags(file);

  if (options.remove && options.dryRun) {
    RemoveInMemory(*options.remove, file);
  } else if (options.remove) {
    file.SetTagDeleteMode(DeleteMode(*options.remove));
    const TAudioError removed = file.RemoveFromFile(path);
    if (removed != FileErr_None && removed != Mp3ERR_NoTag) {
      outcome.problem = Failure("tags cannot be removed", removed);
      return outcome;
    }
    if (!options.Writes()) return outcome;
    // Start the writing from what is left, so "existing" means what is there now.
    read = file.ReadFromFile(path);
    if (CannotOpen(read)) {
      outcome.problem = Failure("cannot be read", read);
      return outcome;
    }
  }
  const json untouched = DescribeTags(file);
  if (!options.Writes()) {
    if (options.dryRun) outcome.dryRun = DryRunReport(path, file, before, untouched, {});
    return outcome;
  }

  // Writing back a tag that was read only in part would drop the frames
  // that could not be read.
  if (read != FileErr_None && read != Mp3ERR_NoTag) {
    outcome.problem = Failure("tags not written, the ID3v2 tag could not be read in full", read);
    return outcome;
  }
  const TWriteChoice write = EffectiveWrite(options, file);
  const TWrittenTags written = WrittenTags(write, file);
  std::string why;
  if (!ApplyID3v2Edits(options, inputs, file, path, outcome.notices, why)) {
    outcome.problem = TInfoProblem{"", "tags not written, " + why + "; the file is left unchanged"};
    return outcome;
  }
  ApplyFields(options, file);
  if (options.dryRun) {
    outcome.dryRun = DryRunReport(path, file, before, untouched, written);
    return outcome;
  }
  file.SetTagWriteMode(WriteMode(write));
  const TAudioError result = file.WriteToFile(path);
  if (result != FileErr_None) outcome.problem = Failure("cannot be written", result);
  return outcome;
}

}  // namespace sondrel

#include "tools/info_edit.h"

#include "mpeg/mp3_file.h"

namespace sondrel {

using namespace rillwerk;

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

}  // namespace

// Whether the removal or the write the options ask for reaches the ID3v2 tag.
bool TouchesID3v2(const TInfoOptions& o, const TMP3File& file) {
  const bool removes = o.remove && *o.remove != TRemoveChoice::V1;
  const TWriteChoice write = o.write.value_or(TWriteChoice::Existing);
  const bool writes =
      o.Writes() && write != TWriteChoice::V1 &&
      (write != TWriteChoice::Existing || file.ID3v2Tag().Exists() || !file.ID3v1Tag().Exists());
  return removes || writes;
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

std::optional<TInfoProblem> EditFile(const std::string& path, const TInfoOptions& options) {
  TMP3File file;
  TAudioError read = file.ReadFromFile(path);
  if (CannotOpen(read)) return Failure("cannot be read", read);
  if (TouchesID3v2(options, file) && ID3v2PastTheEnd(file)) {
    return Failure(
        "tags not changed, the ID3v2 tag claims to reach past the end of the file; the file is "
        "left unchanged",
        Mp3ERR_Cache);
  }
  // Written back, a tag read only in part would lose what was not read.
  // Found before anything is written, the ID3v1 tag included.
  if (WritesID3v2Back(options, file) && file.ID3v2Tag().ReadInPart()) {
    return TInfoProblem{read == FileErr_None ? "" : AudioErrorName(read),
                        "tags not written, the ID3v2 tag was read only in part (" +
                            file.ID3v2Tag().WhyReadInPart() + "); the file is left unchanged"};
  }

  if (options.remove) {
    file.SetTagDeleteMode(DeleteMode(*options.remove));
    const TAudioError removed = file.RemoveFromFile(path);
    if (removed != FileErr_None && removed != Mp3ERR_NoTag) {
      return Failure("tags cannot be removed", removed);
    }
    if (!options.Writes()) return std::nullopt;
    // Start the writing from what is left, so "existing" means what is there now.
    read = file.ReadFromFile(path);
    if (CannotOpen(read)) return Failure("cannot be read", read);
  }
  if (!options.Writes()) return std::nullopt;

  // Writing back a tag that was read only in part would drop the frames
  // that could not be read.
  if (read != FileErr_None && read != Mp3ERR_NoTag) {
    return Failure("tags not written, the ID3v2 tag could not be read in full", read);
  }
  file.SetTagWriteMode(WriteMode(options.write.value_or(TWriteChoice::Existing)));
  ApplyFields(options, file);
  const TAudioError written = file.WriteToFile(path);
  if (written != FileErr_None) return Failure("cannot be written", written);
  return std::nullopt;
}

}  // namespace sondrel

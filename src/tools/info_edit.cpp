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

std::string Failure(const char* what, TAudioError error) {
  return std::string(what) + " (" + AudioErrorName(error) + ")";
}

bool CannotOpen(TAudioError error) {
  return error == FileErr_NoFile || error == FileErr_FileOpenR;
}

void ApplyFields(const TInfoOptions& o, TMP3File& file) {
  // A freshly made ID3v1 tag would otherwise claim genre 0 (Blues).
  if (!file.ID3v1Tag().Exists()) file.ID3v1Tag().SetGenre("");
  if (o.title) file.SetTitle(*o.title);
  if (o.artist) file.SetArtist(*o.artist);
  if (o.album) file.SetAlbum(*o.album);
  if (o.year) file.SetYear(*o.year);
  if (o.track) file.SetTrack(*o.track);
  if (o.genre) file.SetGenre(*o.genre);
  if (o.comment) file.SetComment(*o.comment);
}

}  // namespace

std::string EditFile(const std::string& path, const TInfoOptions& options) {
  TMP3File file;
  TAudioError read = file.ReadFromFile(path);
  if (CannotOpen(read)) return Failure("cannot be read", read);

  if (options.remove) {
    file.SetTagDeleteMode(DeleteMode(*options.remove));
    const TAudioError removed = file.RemoveFromFile(path);
    if (removed != FileErr_None && removed != Mp3ERR_NoTag) {
      return Failure("tags cannot be removed", removed);
    }
    if (!options.Writes()) return "";
    // Start the writing from what is left, so "existing" means what is there now.
    read = file.ReadFromFile(path);
    if (CannotOpen(read)) return Failure("cannot be read", read);
  }
  if (!options.Writes()) return "";

  // Writing back a tag that was read only in part would drop the frames
  // that could not be read.
  if (read != FileErr_None && read != Mp3ERR_NoTag) {
    return Failure("tags not written, the ID3v2 tag could not be read in full", read);
  }
  file.SetTagWriteMode(WriteMode(options.write.value_or(TWriteChoice::Existing)));
  ApplyFields(options, file);
  const TAudioError written = file.WriteToFile(path);
  if (written != FileErr_None) return Failure("cannot be written", written);
  return "";
}

}  // namespace sondrel

#include "mpeg/mp3_file.h"

#include <exception>
#include <optional>

#include "id3/id3_timestamp.h"
#include "id3/id3v2_version_change.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "platform/unicode.h"

namespace rillwerk {

namespace {

constexpr uint8_t kSingleChannel = 3;
constexpr size_t kProbeBlock = 4096;
constexpr size_t kProbeBlocks = 3;

// The choice is made for each field by itself, so a title may come from ID3v2 and the artist
// beside it from ID3v1.
std::string Either(const std::string& v2Value, const std::string& v1Value) {
  return v2Value.empty() ? v1Value : v2Value;
}

// The ID3v1 tag's four year bytes: the year of a time stamp, nothing for a
// text that is none (the ID3v2 tag drops it too).
std::string ID3v1Year(const std::string& value) {
  const std::optional<TID3Timestamp> stamp = ParseTimestamp(value);
  return stamp ? platform::Utf8ToAnsi(stamp->YearText()) : std::string();
}

}  // namespace

// Leaves fFileSize alone: after a read that fails partway, the size already taken from the open
// file is still told.
void TMP3File::ClearNumbers() {
  fDuration = 0;
  fBitrate = 0;
  fSamplerate = 0;
  fChannels = 0;
  fValid = false;
}

void TMP3File::Clear() {
  fID3v2Tag.Clear();
  ChangeTagVersion(fID3v2Tag, fNewID3v2Version);
  fID3v1Tag.Clear();
  fFileSize = 0;
  ClearNumbers();
}

TAudioError TMP3File::ReadFromFile(const std::string& aFilename) { return Read(aFilename, true); }

TAudioError TMP3File::ProbeFile(const std::string& aFilename) { return Read(aFilename, false); }

TAudioError TMP3File::Read(const std::string& aFilename, bool withFrames) {
  Clear();
  // A probe lets the open tell a missing file: on a share each question
  // is a round trip.
  if (withFrames && !platform::FileExists(aFilename)) return FileErr_NoFile;
  TMP3Error tagResult = MP3ERR_None;
  try {
    platform::TFileStream file(aFilename, platform::TFileMode::fmOpenRead,
                               withFrames ? platform::TFileStream::kLargestReadAhead : 1);
    // A probe reads a few bytes at three or four places: the head, the
    // tail with the tags there, the audio behind a large ID3v2 tag.
    // Reading ahead 64 KiB at each would fetch most of a cover picture for
    // nothing; the end's block holds the ID3v1 tag and what lies in front.
    platform::TBlockCache blocks(file, kProbeBlock, kProbeBlocks);
    platform::TStream& stream = withFrames ? static_cast<platform::TStream&>(file) : blocks;
    fFileSize = stream.GetSize();
    fID3v1Tag.ReadFromStream(stream);
    stream.SetPosition(0);
    tagResult =
        withFrames ? fID3v2Tag.ReadFromStream(stream) : fID3v2Tag.ReadHeaderFromStream(stream);
    stream.SetPosition(fID3v2Tag.Exists() ? fID3v2Tag.Size() : 0);
    fValid = fMpegInfo.LoadFromStream(stream) == MP3ERR_None;
    if (fValid) {
      fDuration = fMpegInfo.Duration();
      fBitrate = fMpegInfo.Bitrate();
      fSamplerate = fMpegInfo.Samplerate();
      fChannels = fMpegInfo.Channelmode() == kSingleChannel ? 1 : 2;
    }
    if (!fID3v2Tag.Exists()) ChangeTagVersion(fID3v2Tag, fNewID3v2Version);
  } catch (const platform::EStreamError& e) {
    ClearNumbers();
    return e.Missing() ? FileErr_NoFile : FileErr_FileOpenR;
  } catch (const std::exception&) {
    ClearNumbers();
    return FileErr_FileOpenR;
  }
  return MP3ErrorToAudioError(tagResult);
}

bool TMP3File::SetNewID3v2Version(uint8_t major) {
  if (major != 3 && major != 4) return false;
  fNewID3v2Version = major;
  if (!fID3v2Tag.Exists()) ChangeTagVersion(fID3v2Tag, major);
  return true;
}

std::string TMP3File::Title() const { return Either(fID3v2Tag.Title(), fID3v1Tag.Title()); }
std::string TMP3File::Artist() const { return Either(fID3v2Tag.Artist(), fID3v1Tag.Artist()); }
std::string TMP3File::Album() const { return Either(fID3v2Tag.Album(), fID3v1Tag.Album()); }
std::string TMP3File::Year() const {
  // The ID3v1 year is held in the ANSI code page, while this class hands out UTF-8; SetYear
  // converts the opposite way.
  return Either(fID3v2Tag.Year(), platform::AnsiToUtf8(fID3v1Tag.Year()));
}
std::string TMP3File::Track() const { return Either(fID3v2Tag.Track(), fID3v1Tag.Track()); }
std::string TMP3File::Genre() const { return Either(fID3v2Tag.Genre(), fID3v1Tag.Genre()); }
std::string TMP3File::Comment() const { return Either(fID3v2Tag.Comment(), fID3v1Tag.Comment()); }

void TMP3File::SetTitle(const std::string& value) {
  fID3v1Tag.SetTitle(value);
  fID3v2Tag.SetTitle(value);
}
void TMP3File::SetArtist(const std::string& value) {
  fID3v1Tag.SetArtist(value);
  fID3v2Tag.SetArtist(value);
}
void TMP3File::SetAlbum(const std::string& value) {
  fID3v1Tag.SetAlbum(value);
  fID3v2Tag.SetAlbum(value);
}
void TMP3File::SetYear(const std::string& value) {
  fID3v1Tag.SetYear(ID3v1Year(value));
  fID3v2Tag.SetYear(value);
}
void TMP3File::SetTrack(const std::string& value) {
  fID3v1Tag.SetTrack(value);
  fID3v2Tag.SetTrack(value);
}
void TMP3File::SetGenre(const std::string& value) {
  fID3v1Tag.SetGenre(value);
  fID3v2Tag.SetGenre(value);
}
void TMP3File::SetComment(const std::string& value) {
  fID3v1Tag.SetComment(value);
  fID3v2Tag.SetComment(value);
}

uint32_t TMP3File::ID3v1TagSize() const { return fID3v1Tag.Exists() ? TID3v1Tag::kSize : 0; }
uint32_t TMP3File::ID3v2TagSize() const { return fID3v2Tag.Exists() ? fID3v2Tag.Size() : 0; }

// An ID3v1 tag the file does not have yet would hold only the fields set
// through this object: it takes what it can hold of the ID3v2 tag where it
// has nothing of its own.
void TMP3File::FillNewID3v1() {
  if (fID3v1Tag.Exists()) return;
  if (fID3v1Tag.Title().empty()) fID3v1Tag.SetTitle(fID3v2Tag.Title());
  if (fID3v1Tag.Artist().empty()) fID3v1Tag.SetArtist(fID3v2Tag.Artist());
  if (fID3v1Tag.Album().empty()) fID3v1Tag.SetAlbum(fID3v2Tag.Album());
  if (platform::TrimControl(fID3v1Tag.Year()).empty())
    fID3v1Tag.SetYear(ID3v1Year(fID3v2Tag.Year()));
  if (fID3v1Tag.Comment().empty()) fID3v1Tag.SetComment(fID3v2Tag.Comment());
  if (fID3v1Tag.Track() == "0") fID3v1Tag.SetTrack(fID3v2Tag.Track());
  if (fID3v1Tag.Genre().empty()) fID3v1Tag.SetGenre(fID3v2Tag.Genre());
}

TMP3Error TMP3File::WriteID3v1(const std::string& aFilename) {
  FillNewID3v1();
  return fID3v1Tag.WriteToFile(aFilename);
}

// Both tags go into one new version of the file, put in its place when
// complete: a stop or a full disk leaves both old or both new, never a mix.
TMP3Error TMP3File::WriteBoth(const std::string& aFilename) {
  FillNewID3v1();
  return fID3v2Tag.WriteToFileWithID3v1(aFilename, fID3v1Tag);
}

TMP3Error TMP3File::WriteExisting(const std::string& aFilename) {
  if (!fID3v1Tag.Exists() && !fID3v2Tag.Exists()) {
    switch (fTagDefaultMode) {
      case id3_def_v1: return WriteID3v1(aFilename);
      case id3_def_v2: return fID3v2Tag.WriteToFile(aFilename);
      case id3_def_both: break;
    }
    return WriteBoth(aFilename);
  }
  if (fID3v1Tag.Exists() && fID3v2Tag.Exists()) return WriteBoth(aFilename);
  return fID3v1Tag.Exists() ? fID3v1Tag.WriteToFile(aFilename) : fID3v2Tag.WriteToFile(aFilename);
}

TAudioError TMP3File::WriteToFile(const std::string& aFilename) {
  TMP3Error result = MP3ERR_None;
  switch (fTagWriteMode) {
    case id3_both: result = WriteBoth(aFilename); break;
    case id3_v1: result = WriteID3v1(aFilename); break;
    case id3_v2: result = fID3v2Tag.WriteToFile(aFilename); break;
    case id3_existing: result = WriteExisting(aFilename); break;
  }
  return MP3ErrorToAudioError(result);
}

// fTagDeleteMode alone decides here; unlike in WriteExisting, what was read before is not asked.
TAudioError TMP3File::RemoveFromFile(const std::string& aFilename) {
  TMP3Error result = MP3ERR_None;
  if (fTagDeleteMode == id3_del_both || fTagDeleteMode == id3_del_v1) {
    result = fID3v1Tag.RemoveFromFile(aFilename);
  }
  if (fTagDeleteMode == id3_del_both || fTagDeleteMode == id3_del_v2) {
    result = fID3v2Tag.RemoveFromFile(aFilename);
  }
  return MP3ErrorToAudioError(result);
}

}  // namespace rillwerk

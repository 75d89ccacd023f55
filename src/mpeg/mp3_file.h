/// @file
/// One MP3 file: its stream information and both tags, read in one pass, and
/// the tags written or removed by the file's mode settings.
#pragma once

#include <cstdint>
#include <string>

#include "id3/id3v1_tag.h"
#include "id3/id3v2_tag.h"
#include "mpeg/base_audio_file.h"
#include "mpeg/mpeg_info.h"

namespace rillwerk {

/// Which tags WriteToFile writes.
enum TTagWriteMode {
  id3_both,     ///< both, as one new version of the file (both change, or neither)
  id3_v1,       ///< the ID3v1 tag only
  id3_v2,       ///< the ID3v2 tag only
  id3_existing  ///< the tags the file had when read; TTagDefaultMode when it had none
};
/// Which tags id3_existing writes when the file had none.
enum TTagDefaultMode { id3_def_both, id3_def_v1, id3_def_v2 };
/// Which tags RemoveFromFile removes.
enum TTagDeleteMode { id3_del_both, id3_del_v1, id3_del_v2 };

/// One MP3 file: its MPEG stream information and both tags, read in one
/// pass by ReadFromFile (or, cheaper, ProbeFile), the common fields with
/// the ID3v2 value first and the ID3v1 one where that is empty, and the
/// tags written or removed as the modes say. The tags themselves are
/// ID3v1Tag() and ID3v2Tag(), for every frame. Movable, not copyable.
///
///     rillwerk::TMP3File file;
///     if (file.ReadFromFile(path) == rillwerk::FileErr_FileOpenR) ...;
///     file.SetTitle("Neu");
///     file.WriteToFile(path);
class TMP3File : public TBaseAudioFile {
 public:
  TMP3File() = default;
  TMP3File(const TMP3File&) = delete;
  TMP3File& operator=(const TMP3File&) = delete;
  /// A file object moves, tags, frames and settings with it (into a
  /// container, out of a function); the moved-from object is to be read
  /// into or assigned before further use.
  TMP3File(TMP3File&&) noexcept = default;
  TMP3File& operator=(TMP3File&&) noexcept = default;

  /// Empties both tags and the numbers; the stream information is kept.
  void Clear();

  /// @name Stream information
  ///@{
  /// Stream information of the last read (TBaseAudioFile).
  int64_t FileSize() const override { return fFileSize; }
  int32_t Duration() const override { return fDuration; }
  int32_t Bitrate() const override { return fBitrate; }
  int32_t Samplerate() const override { return fSamplerate; }
  int32_t Channels() const override { return fChannels; }
  bool Valid() const override { return fValid; }
  ///@}

  /// @name Text fields
  ///@{
  /// The ID3v2 value, or the ID3v1 value where that is empty; UTF-8. Track is ID3v1's "0" when
  /// neither tag has one.
  std::string Title() const override;
  std::string Artist() const override;
  std::string Album() const override;
  /// The ID3v1 fallback is its four stored bytes as they are, NULs included.
  std::string Year() const override;
  std::string Track() const override;
  std::string Genre() const override;
  std::string Comment() const;
  ///@}

  /// @name Setting text fields
  ///@{
  /// Sets the field in both tags, ID3v1 first. ID3v1 keeps what fits its 30 bytes (4 for the year);
  /// it gets the year of a time stamp, nothing for a text that is no year. The file changes with
  /// WriteToFile.
  void SetTitle(const std::string& value) override;
  void SetArtist(const std::string& value) override;
  void SetAlbum(const std::string& value) override;
  void SetYear(const std::string& value) override;
  void SetTrack(const std::string& value) override;
  void SetGenre(const std::string& value) override;
  void SetComment(const std::string& value);
  ///@}

  /// Opens the file once: the ID3v1 tag, then the ID3v2 tag, then the MPEG
  /// search from the end of the ID3v2 tag. Once the file is open the result is
  /// that of the ID3v2 read (Mp3ERR_NoTag without one); whether audio was
  /// found is told by Valid. FileErr_FileOpenR when opening or reading fails.
  TAudioError ReadFromFile(const std::string& aFilename) override;
  /// What a walk over many files needs, at a fraction of the reading: the
  /// ID3v2 tag's header only (its body is skipped, no frames are read), the
  /// ID3v1 tag, the file's last bytes for the tags behind the audio, and as
  /// much audio as the search looks at. FileSize, Valid, Bitrate,
  /// Samplerate, Duration, Channels and the MPEG information are those of
  /// ReadFromFile; so is the result, except that a tag body that fails to
  /// read goes unnoticed (FileErr_None where ReadFromFile tells
  /// MP3ERR_StreamRead or Mp3ERR_Unclassified). It asks the system as
  /// little as it can, for a share answers each question after a round
  /// trip: one open (which tells a missing file; a folder on the way that
  /// may not be searched then gives FileErr_FileOpenR), no second look at
  /// the file's size, and mostly two reads, the head and the tail.
  TAudioError ProbeFile(const std::string& aFilename);
  /// An ID3v1 tag that the file did not have is first filled from the ID3v2
  /// tag, field by field where it holds nothing, as far as each field holds:
  /// "4/12" is track 4, a time stamp gives its year, a genre that ID3v1 has
  /// no number for is none. FileErr_None when written; otherwise why not:
  /// FileErr_NoFile, FileErr_FileOpenRW (it may not be written) and
  /// FileErr_FileCreate (its new version could not be made beside it)
  /// leave the file as it was.
  TAudioError WriteToFile(const std::string& aFilename) override;
  /// What WriteToFile puts into an ID3v1 tag the file does not have yet,
  /// put there now: for a caller that shows a write before making it.
  void FillNewID3v1();
  /// Removes the tags of TagDeleteMode from the file; the object keeps its
  /// values. FileErr_None when done; Mp3ERR_NoTag when the file has no
  /// ID3v2 tag to remove (with id3_del_both the result is that of the ID3v2
  /// removal, made last).
  TAudioError RemoveFromFile(const std::string& aFilename) override;

  /// @name The tags and the stream
  ///@{
  /// The tags and the stream as read, for everything beyond the fields.
  TID3v1Tag& ID3v1Tag() { return fID3v1Tag; }
  const TID3v1Tag& ID3v1Tag() const { return fID3v1Tag; }
  TID3v2Tag& ID3v2Tag() { return fID3v2Tag; }
  const TID3v2Tag& ID3v2Tag() const { return fID3v2Tag; }
  const TMpegInfo& MpegInfo() const { return fMpegInfo; }
  ///@}
  /// Bytes of the ID3v1 tag in the file as read: 128, or 0 without one.
  uint32_t ID3v1TagSize() const;
  /// Bytes of the ID3v2 tag in the file as read (header, frames, padding,
  /// footer), 0 without one: where the audio starts.
  uint32_t ID3v2TagSize() const;

  /// @name Write and remove modes
  ///@{
  /// Which tags WriteToFile writes and RemoveFromFile removes. Defaults: id3_existing,
  /// id3_def_both, id3_del_both.
  TTagWriteMode TagWriteMode() const { return fTagWriteMode; }
  void SetTagWriteMode(TTagWriteMode mode) { fTagWriteMode = mode; }
  TTagDefaultMode TagDefaultMode() const { return fTagDefaultMode; }
  void SetTagDefaultMode(TTagDefaultMode mode) { fTagDefaultMode = mode; }
  TTagDeleteMode TagDeleteMode() const { return fTagDeleteMode; }
  void SetTagDeleteMode(TTagDeleteMode mode) { fTagDeleteMode = mode; }
  ///@}

  /// The major version (3, the default, or 4) of an ID3v2 tag the file does
  /// not have yet: each read of a file without one, and a tag not read from
  /// a file, take it, the frames set so far carried over (ChangeTagVersion).
  /// A tag the file has keeps its version. False, and nothing changed, for
  /// another version.
  bool SetNewID3v2Version(uint8_t major);
  /// The version of SetNewID3v2Version (3 unless set).
  uint8_t NewID3v2Version() const { return fNewID3v2Version; }

 private:
  void ClearNumbers();
  TAudioError Read(const std::string& aFilename, bool withFrames);
  TMP3Error WriteID3v1(const std::string& aFilename);
  TMP3Error WriteBoth(const std::string& aFilename);
  TMP3Error WriteExisting(const std::string& aFilename);

  TID3v1Tag fID3v1Tag;
  TID3v2Tag fID3v2Tag;
  TMpegInfo fMpegInfo;
  TTagWriteMode fTagWriteMode = id3_existing;
  TTagDefaultMode fTagDefaultMode = id3_def_both;
  TTagDeleteMode fTagDeleteMode = id3_del_both;
  uint8_t fNewID3v2Version = 3;
};

}  // namespace rillwerk

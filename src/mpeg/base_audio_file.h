/// @file
/// The audio-file interface: what a caller learns about one audio file and the
/// common text fields it can change, independent of the file's format.
#pragma once

#include <cstdint>
#include <string>

#include "mpeg/audio_error.h"

namespace rillwerk {

/// What a caller learns about one audio file and the text fields it can
/// change, whatever the file's format; TMP3File is the MP3 file of it.
/// Nothing is read before ReadFromFile; a failed read leaves the numbers 0
/// and Valid() false.
class TBaseAudioFile {
 public:
  virtual ~TBaseAudioFile() = default;

  /// @name Stream information
  ///@{
  /// Stream information, as the last read found it.
  virtual int64_t FileSize() const = 0;    ///< bytes
  virtual int32_t Duration() const = 0;    ///< whole seconds
  virtual int32_t Bitrate() const = 0;     ///< kbit/s
  virtual int32_t Samplerate() const = 0;  ///< Hz
  virtual int32_t Channels() const = 0;    ///< 1 or 2; 0 without recognised audio
  /// True when the last read found audio (an MPEG frame confirmed by the
  /// ones behind it); the numbers above are 0 otherwise.
  virtual bool Valid() const = 0;
  ///@}

  /// @name Text fields
  ///@{
  /// Text fields (UTF-8); "" where the file has none.
  virtual std::string Title() const = 0;
  virtual std::string Artist() const = 0;
  virtual std::string Album() const = 0;
  virtual std::string Year() const = 0;
  virtual std::string Track() const = 0;
  virtual std::string Genre() const = 0;
  ///@}
  /// @name Setting text fields
  ///@{
  /// Setting a text field in the object; WriteToFile puts it into the file.
  virtual void SetTitle(const std::string& value) = 0;
  virtual void SetArtist(const std::string& value) = 0;
  virtual void SetAlbum(const std::string& value) = 0;
  virtual void SetYear(const std::string& value) = 0;
  virtual void SetTrack(const std::string& value) = 0;
  virtual void SetGenre(const std::string& value) = 0;
  ///@}

  /// Reads the file's tags and stream information into the object, which
  /// forgets what it held. A file without tags is no failure (see
  /// TMP3File::ReadFromFile for the results).
  virtual TAudioError ReadFromFile(const std::string& aFilename) = 0;
  /// Writes the object's tags into the file; FileErr_None when done, else
  /// why not, and the file keeps its old tags.
  virtual TAudioError WriteToFile(const std::string& aFilename) = 0;
  /// Removes the tags from the file (the object keeps its values).
  virtual TAudioError RemoveFromFile(const std::string& aFilename) = 0;

  /// Second name of the playing time, read through the same operation.
  int32_t Dauer() const { return Duration(); }

  /// @cond internal
 protected:
  TBaseAudioFile() = default;
  TBaseAudioFile(const TBaseAudioFile&) = default;
  TBaseAudioFile& operator=(const TBaseAudioFile&) = default;

  int64_t fFileSize = 0;
  int32_t fDuration = 0;
  int32_t fBitrate = 0;
  int32_t fSamplerate = 0;
  int32_t fChannels = 0;
  bool fValid = false;
  /// @endcond
};

}  // namespace rillwerk

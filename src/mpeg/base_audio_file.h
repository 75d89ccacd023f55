/// @file
/// The audio-file interface: what a caller learns about one audio file and the
/// common text fields it can change, independent of the file's format.
#pragma once

#include <cstdint>
#include <string>

#include "mpeg/audio_error.h"

namespace rillwerk {

class TBaseAudioFile {
 public:
  virtual ~TBaseAudioFile() = default;

  /// The overridable operations, in the order of the interface.
  virtual int64_t FileSize() const = 0;
  virtual int32_t Duration() const = 0;    ///< whole seconds
  virtual int32_t Bitrate() const = 0;     ///< kbit/s
  virtual int32_t Samplerate() const = 0;  ///< Hz
  virtual int32_t Channels() const = 0;    ///< 1 or 2; 0 without recognised audio
  virtual bool Valid() const = 0;
  virtual std::string Title() const = 0;
  virtual std::string Artist() const = 0;
  virtual std::string Album() const = 0;
  virtual std::string Year() const = 0;
  virtual std::string Track() const = 0;
  virtual std::string Genre() const = 0;
  virtual void SetTitle(const std::string& value) = 0;
  virtual void SetArtist(const std::string& value) = 0;
  virtual void SetAlbum(const std::string& value) = 0;
  virtual void SetYear(const std::string& value) = 0;
  virtual void SetTrack(const std::string& value) = 0;
  virtual void SetGenre(const std::string& value) = 0;
  virtual TAudioError ReadFromFile(const std::string& aFilename) = 0;
  virtual TAudioError WriteToFile(const std::string& aFilename) = 0;
  virtual TAudioError RemoveFromFile(const std::string& aFilename) = 0;

  /// Second name of the playing time, read through the same operation.
  int32_t Dauer() const { return Duration(); }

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
};

}  // namespace rillwerk

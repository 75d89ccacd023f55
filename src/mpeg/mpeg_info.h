/// @file
/// Stream information of an MPEG audio stream: the first frame that the frames
/// after it confirm, with the average bit rate taken from a "Xing" or "VBRI"
/// header when the first frame carries one. The numbers are those of the
/// audio the stream holds, up to the tags at its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "id3/mp3_error.h"
#include "mpeg/mpeg_header.h"
#include "platform/stream.h"

namespace rillwerk {

/// The MPEG audio of a stream: where it starts, its first frame's header
/// fields, and its frame count, average bit rate and playing time. After
/// a search that found no audio, Valid() is false and the numbers 0.
class TMpegInfo {
 public:
  TMpegInfo() = default;

  /// Searches from the stream's position (behind an ID3v2 tag) to its end
  /// for the first frame that the ones behind it confirm. MP3ERR_None when
  /// found, MPEGERR_NoFrame when the stream holds no audio. Stream errors
  /// propagate as platform::EStreamError.
  TMP3Error LoadFromStream(platform::TStream& stream);
  /// The same on a file, from its first byte. Never raises: a missing file
  /// is MP3ERR_NoFile, any other failure to read it MP3ERR_FOpenR.
  TMP3Error LoadFromFile(const std::string& fileName);

  /// Bytes of the stream searched.
  int64_t Filesize() const { return FFilesize; }
  /// @name Fields of the first frame's header
  ///@{
  /// Version: kMpeg1, kMpeg2 or kMpeg25; Layer: 1 to 3; Channelmode: 0
  /// stereo, 1 joint stereo, 2 dual channel, 3 single channel; Extension,
  /// Emphasis, Protection, Copyright and Original as the header holds them.
  int32_t Version() const { return Fversion; }
  int32_t Layer() const { return Flayer; }
  bool Protection() const { return Fprotection; }
  int32_t Samplerate() const { return Fsamplerate; }  ///< Hz
  uint8_t Channelmode() const { return Fchannelmode; }
  uint8_t Extension() const { return Fextension; }
  bool Copyright() const { return Fcopyright; }
  bool Original() const { return Foriginal; }
  uint8_t Emphasis() const { return Femphasis; }
  ///@}
  /// The bit rate in kbit/s: the average over the audio where a Xing or
  /// VBRI header counts its frames, else the rate of the first audio frame.
  uint16_t Bitrate() const { return Fbitrate; }
  /// How many frames the audio holds (the VBR header's count, else as its
  /// bytes give at the first frame's length).
  int32_t Frames() const { return Fframes; }
  /// @name Playing time
  ///@{
  /// The playing time in whole seconds.
  int32_t Duration() const { return Fdauer; }
  int32_t Dauer() const { return Fdauer; }
  ///@}
  /// True for a variable bit rate: the first frame holds a "Xing" (not an
  /// "Info") or a "VBRI" header.
  bool Vbr() const { return Fvbr; }
  /// True when the last search found audio.
  bool Valid() const { return Fvalid; }
  /// Where the first frame's header stands in the stream.
  int64_t FirstHeaderPosition() const { return FfirstHeaderPosition; }

 private:
  class TWindow;
  struct TCandidate;

  /// Checks the candidate at `position`; true when the frames confirm it.
  bool Confirm(platform::TStream& stream, TWindow& window, int64_t position, int64_t size,
               TCandidate& candidate);
  bool ThirdSyncPresent(platform::TStream& stream, const TWindow& window, int64_t third,
                        int64_t size, int64_t back);
  void TakeHeader(const TMpegFrameHeader& header);
  /// Frames, bit rate and playing time of a confirmed candidate; false when
  /// they cannot be had (a count or rate of 0).
  bool Compute(platform::TStream& stream, const TCandidate& candidate, int64_t audioEnd,
               int64_t size);
  bool ComputeVbr(platform::TStream& stream, const TCandidate& candidate, int64_t audioEnd);
  bool ComputeInfo(const TCandidate& candidate, int64_t audioBytes);
  bool ComputeCbr(const TMpegFrameHeader& header, int64_t audioBytes);

  int64_t FFilesize = 0;
  int32_t Fversion = 0;
  int32_t Flayer = 0;
  bool Fprotection = false;
  uint16_t Fbitrate = 0;
  int32_t Fsamplerate = 0;
  uint8_t Fchannelmode = 0;
  uint8_t Fextension = 0;
  bool Fcopyright = false;
  bool Foriginal = false;
  uint8_t Femphasis = 0;
  int32_t Fframes = 0;
  int32_t Fdauer = 0;
  bool Fvbr = false;
  bool Fvalid = false;
  int64_t FfirstHeaderPosition = 0;
};

}  // namespace rillwerk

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

class TMpegInfo {
 public:
  TMpegInfo() = default;

  /// Searches from the stream's position to its end. Stream errors propagate.
  TMP3Error LoadFromStream(platform::TStream& stream);
  /// Never raises: a missing file is MP3ERR_NoFile, any other failure MP3ERR_FOpenR.
  TMP3Error LoadFromFile(const std::string& fileName);

  int64_t Filesize() const { return FFilesize; }
  int32_t Version() const { return Fversion; }
  int32_t Layer() const { return Flayer; }
  bool Protection() const { return Fprotection; }
  uint16_t Bitrate() const { return Fbitrate; }
  int32_t Samplerate() const { return Fsamplerate; }
  uint8_t Channelmode() const { return Fchannelmode; }
  uint8_t Extension() const { return Fextension; }
  bool Copyright() const { return Fcopyright; }
  bool Original() const { return Foriginal; }
  uint8_t Emphasis() const { return Femphasis; }
  int32_t Frames() const { return Fframes; }
  int32_t Duration() const { return Fdauer; }
  int32_t Dauer() const { return Fdauer; }
  bool Vbr() const { return Fvbr; }
  bool Valid() const { return Fvalid; }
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

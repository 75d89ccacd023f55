// Stream information of an MPEG audio stream: the first frame that the frames
// after it confirm, with the average bit rate taken from a VBR header when the
// first frame carries one.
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

  // Searches from the stream's position to its end. Stream errors propagate.
  TMP3Error LoadFromStream(platform::TStream& stream);
  // Never raises: a missing file is MP3ERR_NoFile, any other failure MP3ERR_FOpenR.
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

  // Checks the candidate at `position`; true when it is accepted.
  bool TryCandidate(platform::TStream& stream, TWindow& window, int64_t position, int64_t size);
  bool ThirdSyncPresent(platform::TStream& stream, const TWindow& window, int64_t third,
                        int64_t size, int64_t back);
  void TakeHeader(const TMpegFrameHeader& header);
  bool ComputeVbr(const TVbrHeaderInfo& vbr, int64_t audioBytes);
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

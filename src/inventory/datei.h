// The record of one MP3 file: where it is, where its converted copy goes,
// and the bit rate and sample rate of its audio stream.
#pragma once

#include <cstdint>
#include <string>

namespace sondrel {

class TDatei {
 public:
  TDatei() = default;
  // Probes the file; the record is cleared when that fails (see Valid()).
  // `aFilename` lies below `aInordner`; its copy goes to the same place below
  // `aOutordner` (both end in '/').
  TDatei(const std::string& aFilename, const std::string& aInordner,
         const std::string& aOutordner);

  void Clear();
  // Probes the file and fills the record; a failure leaves it unchanged.
  bool GetData(const std::string& aFilename, const std::string& aInordner,
               const std::string& aOutordner);

  const std::string& BitSampleString() const { return FBitSampleString; }
  const std::string& Indatei() const { return FIndatei; }
  const std::string& Outdatei() const { return FOutdatei; }
  int32_t Bitrate() const { return FBitrate; }
  int32_t Samplerate() const { return FSamplerate; }
  bool Valid() const { return FValid; }

 private:
  std::string FBitSampleString;
  std::string FIndatei;
  std::string FOutdatei;
  int32_t FBitrate = 0;
  int32_t FSamplerate = 0;
  bool FValid = false;
};

}  // namespace sondrel

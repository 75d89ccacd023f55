// The record of one MP3 file: where it is, where its converted copy goes,
// the bit rate and sample rate of its audio stream and its playing time.
#pragma once

#include <cstdint>
#include <string>

namespace sondrel {

class TDatei {
 public:
  TDatei() = default;
  // Probes the file; the record is cleared when that fails (see Valid()).
  // `aFilename` lies below `aInordner`; its copy goes to the same place below
  // `aOutordner` (both end in '/'). `aLesepfad`, when given, is the path the
  // probe opens instead (one that works where `aFilename` is too long).
  TDatei(const std::string& aFilename, const std::string& aInordner, const std::string& aOutordner,
         const std::string& aLesepfad = std::string());

  void Clear();
  // Probes the file and fills the record; a failure leaves it unchanged.
  bool GetData(const std::string& aFilename, const std::string& aInordner,
               const std::string& aOutordner, const std::string& aLesepfad = std::string());

  const std::string& BitSampleString() const { return FBitSampleString; }
  const std::string& Indatei() const { return FIndatei; }
  const std::string& Outdatei() const { return FOutdatei; }
  int32_t Bitrate() const { return FBitrate; }
  int32_t Samplerate() const { return FSamplerate; }
  // Whole seconds, as the probe estimates them.
  int32_t Dauer() const { return FDauer; }
  int64_t Groesse() const { return FGroesse; }
  bool Valid() const { return FValid; }
  // Whether the folder listed the file as a link: its conversion then
  // accepts it as one, and only as one.
  bool Verweis() const { return FVerweis; }
  void SetzeVerweis(bool verweis) { FVerweis = verweis; }

 private:
  std::string FBitSampleString;
  std::string FIndatei;
  std::string FOutdatei;
  int32_t FBitrate = 0;
  int32_t FSamplerate = 0;
  int32_t FDauer = 0;
  int64_t FGroesse = 0;
  bool FValid = false;
  bool FVerweis = false;
};

}  // namespace sondrel

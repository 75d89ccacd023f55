#include "inventory/datei.h"

#include <exception>

#include "mpeg/mp3_file.h"

namespace sondrel {

TDatei::TDatei(const std::string& aFilename, const std::string& aInordner,
               const std::string& aOutordner, const std::string& aLesepfad) {
  if (!GetData(aFilename, aInordner, aOutordner, aLesepfad)) Clear();
}

void TDatei::Clear() {
  FBitSampleString.clear();
  FIndatei.clear();
  FOutdatei.clear();
  FBitrate = 0;
  FSamplerate = 0;
  FDauer = 0;
  FGroesse = 0;
  FValid = false;
  FVerweis = false;
}

bool TDatei::GetData(const std::string& aFilename, const std::string& aInordner,
                     const std::string& aOutordner, const std::string& aLesepfad) {
  const std::string& lesepfad = aLesepfad.empty() ? aFilename : aLesepfad;
  int32_t bitrate = 0;
  int32_t samplerate = 0;
  int32_t dauer = 0;
  int64_t groesse = 0;
  try {
    rillwerk::TMP3File mp3;
    // Valid tells all the record needs, a missing file included: the probe
    // looks for the file before it opens it.
    mp3.ProbeFile(lesepfad);
    if (!mp3.Valid()) return false;
    bitrate = mp3.Bitrate();
    samplerate = mp3.Samplerate();
    dauer = mp3.Duration();
    groesse = mp3.FileSize();
  } catch (const std::exception&) {
    return false;
  }
  FIndatei = aFilename;
  // The walk only hands in paths below aInordner, so the prefix is cut by length.
  FOutdatei = aOutordner + (aFilename.size() > aInordner.size() ? aFilename.substr(aInordner.size())
                                                                : std::string());
  FBitrate = bitrate;
  FSamplerate = samplerate;
  FDauer = dauer;
  FGroesse = groesse;
  FBitSampleString = std::to_string(FBitrate) + " " + std::to_string(FSamplerate);
  FValid = true;
  return true;
}

}  // namespace sondrel

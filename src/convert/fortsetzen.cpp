#include "convert/fortsetzen.h"

#include <exception>
#include <mutex>

#include "convert/herkunft.h"
#include "convert/inordnerschutz.h"
#include "convert/taguebernahme.h"
#include "mpeg/frame_walk.h"
#include "mpeg/mp3_file.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

bool RatenStimmen(const std::string& datei, int32_t bitrate, int32_t samplerate) {
  try {
    rillwerk::TMP3File mp3;
    mp3.ProbeFile(datei);
    return mp3.Valid() && mp3.Bitrate() == bitrate && mp3.Samplerate() == samplerate;
  } catch (const std::exception&) {
    // A file that cannot be probed counts as not matching, so it is converted again.
    return false;
  }
}

// Takes the kept output as this run's, as the conversion takes the outputs
// it writes; false when this run has it already (from another input).
bool NimmAlsAusgabeDesLaufs(const std::string& outdatei) {
  std::lock_guard<std::mutex> sperre(AusgabenDesLaufs.Sperre);
  if (AusgabenDesLaufs.IstAusgabe(outdatei)) return false;
  AusgabenDesLaufs.Merke(outdatei);
  return true;
}

}  // namespace

bool AusgabeVermutlichFertig(const std::string& indatei, const std::string& outdatei) {
  platform::TFileFacts ein;
  platform::TFileFacts aus;
  // Equal times are enough: an output dated exactly like its input still counts as finished.
  return platform::FileFactsOf(outdatei, aus) && aus.regular &&
         platform::FileFactsOf(indatei, ein) && aus.modified >= ein.modified;
}

bool AusgabeFertig(const std::string& indatei, const std::string& outdatei, int32_t bitrate,
                   int32_t samplerate) {
  return AusgabeVermutlichFertig(indatei, outdatei) &&
         RatenStimmen(outdatei, bitrate, samplerate) && StammtVon(outdatei, indatei) &&
         rillwerk::IsCompleteMpegFile(outdatei);
}

int32_t KonvertiereFallsNoetig(TThreadParams& params) {
  // What lies in the input tree is no output of this run, however complete.
  const bool imInordner = LandetImInordner(platform::ExtractFilePath(params.Outdatei));
  if (!imInordner &&
      AusgabeFertig(params.Indatei, params.Outdatei, params.Bitrate, params.Samplerate) &&
      NimmAlsAusgabeDesLaufs(params.Outdatei)) {
    params.Behalten = true;
    // The log tells of a kept copy what it told when the copy was made.
    params.Hinweis = HinweisZurKopie(params.Indatei);
    return 0;
  }
  return KonvertiereDatei(params);
}

}  // namespace sondrel

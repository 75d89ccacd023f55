#include "inventory/dateien.h"

#include <algorithm>

#include "console/konsole.h"
#include "console/sichtbar.h"
#include "convert/encoderrate.h"
#include "platform/folders.h"
#include "runstate/laufzustand.h"

namespace sondrel {

std::unique_ptr<TDateien> Dateien;

TDateien::TDateien() { Clear(); }

TDateien::~TDateien() = default;

void TDateien::Clear() {
  FCounter.Clear();
  FList.clear();
}

void TDateien::Add(std::unique_ptr<TDatei> aDatei) {
  FCounter.Add(aDatei->BitSampleString());
  FList.push_back(std::move(aDatei));
}

void TDateien::ReadMp3sFromPath(const std::string& aPath, TVorauslauf& voraus,
                                TVorausOrdner& ordner, TPlan& plan) {
  const auto abbruch = [] {
    if (Abbruch || EscapeGedrueckt()) Abbruch = true;
    return Abbruch.load();
  };
  const std::vector<platform::TFolderEntry>& eintraege = ordner.Eintraege;
  for (size_t i = 0; i < eintraege.size(); ++i) {
    const platform::TFolderEntry& e = eintraege[i];
    if (e.Kind == platform::TEntryKind::Folder || !platform::MatchesMp3(e.Name)) continue;
    if (abbruch()) return;
    plan.Gefunden();
    // A fifo, socket or device under an MP3 name is never opened (a fifo
    // would wait for a writer), but counted and logged like a file that
    // cannot be identified: the look-ahead probes files only.
    bool abgebrochen = false;
    std::unique_ptr<TDatei> datei = voraus.Datei(ordner, i, abbruch, abgebrochen);
    if (abgebrochen) return;
    if (datei && datei->Valid()) {
      datei->SetzeVerweis(e.Link);
      Add(std::move(datei));
    } else {
      plan.Fehler("Die Datei \"" + Sichtbar(aPath + e.Name) +
                  "\" konnte nicht identifiziert werden!");
    }
  }
}

TCounterRec TDateien::Ziel() const {
  TCounterRec ziel = FCounter.GetBestBitSample();
  if (ziel.BitSampleString.empty()) return ziel;
  ziel.Bitrate = EncoderBitrate(ziel.Bitrate, ziel.Samplerate);
  ziel.BitSampleString = std::to_string(ziel.Bitrate) + " " + std::to_string(ziel.Samplerate);
  return ziel;
}

void TDateien::ClearBestBitSampleFiles() {
  const std::string best = FCounter.GetBestBitSample().BitSampleString;
  const std::string ziel = Ziel().BitSampleString;
  // In one pass: erasing one by one moves the rest of a large group each time.
  FList.erase(std::remove_if(FList.begin(), FList.end(),
                             [&](const std::unique_ptr<TDatei>& datei) {
                               return datei->BitSampleString() == best ||
                                      datei->BitSampleString() == ziel;
                             }),
              FList.end());
  if (FList.empty()) FCounter.Clear();
}

}  // namespace sondrel

/*
 * Holds the run's shared settings, counters and file identities as globals. BeginneLauf resets the
 * per-run part and leaves the settings as they are. Outputs recorded by Merke are what IstAusgabe
 * later recognises.
 */
#include "runstate/laufzustand.h"

#include <algorithm>

#include "platform/processors.h"

namespace sondrel {

std::string Inordner;
std::string Outordner;
std::string Logdatei;
int32_t Ordnerebene = kOrdnerebeneVorgabe;
std::string Konvertierungsprogramm;

int32_t GleichzeitigVorgabe() {
  // 96 usable processors give 64, and a count of 0 gives 1.
  return std::clamp(platform::UsableProcessors(), kGleichzeitigMin, kGleichzeitigMax);
}
int32_t Gleichzeitig = GleichzeitigVorgabe();
bool Vorschau = false;
bool Fortsetzen = false;
std::string Berichtsdatei;
bool Exitstatus = false;
std::chrono::milliseconds Stoppfrist = kStoppfristVorgabe;

int32_t AnzGefunden = 0;
int32_t AnzBearbeitet = 0;
int32_t AnzFehler = 0;
std::atomic<bool> Abbruch{false};

std::unique_ptr<std::vector<std::string>> LogListe;

TAusgabenDesLaufs AusgabenDesLaufs;
std::set<platform::TFileId> Inordnerbaum;

bool TAusgabenDesLaufs::IstAusgabe(const std::string& name) const {
  platform::TFileId id;
  if (!platform::GetFileId(name, id)) return false;
  const auto gemerkt = Ausgabedateien.find(id);
  platform::TFileId dort;
  // The end check must come first, as gemerkt->second is readable only after a match; a recorded
  // name whose identity can't be read gives false.
  return gemerkt != Ausgabedateien.end() && platform::GetFileId(gemerkt->second, dort) &&
         dort == id;
}

void TAusgabenDesLaufs::Merke(const std::string& name) {
  platform::TFileId id;
  // A second name for the same identity overwrites the first; a failed lookup records nothing.
  if (platform::GetFileId(name, id)) Ausgabedateien[id] = name;
}

void BeginneLauf() {
  AnzGefunden = 0;
  AnzBearbeitet = 0;
  AnzFehler = 0;
  Abbruch = false;
  // Frees the previous run's list, so references into it end here.
  LogListe = std::make_unique<std::vector<std::string>>();
  AusgabenDesLaufs.Ausgabedateien.clear();
  AusgabenDesLaufs.Ordner.clear();
  Inordnerbaum.clear();
}

}  // namespace sondrel

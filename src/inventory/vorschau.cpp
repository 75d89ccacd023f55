/*
 * Prints what a run would do with a finished plan, group by group and then in total, without
 * converting. ZeigePlan first finds out which outputs are already done, then hands that list,
 * numbered like plan.Auftraege(), to the group and total output, so both leave out the same files.
 * The plan's finds and errors are added to the run's counters even after a cancel, which silences
 * the text.
 */
#include "inventory/vorschau.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "console/konsole.h"
#include "console/sichtbar.h"
#include "console/zahltext.h"
#include "convert/fortsetzen.h"
#include "convert/groesse.h"
#include "inventory/durchsuche.h"
#include "inventory/gruppenzeilen.h"
#include "mpeg/mpeg_header.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

using TAusgang = TPlanGruppe::TAusgang;

std::string Raten(int32_t bitrate, int32_t samplerate, bool einzeln) {
  return std::to_string(bitrate) + (einzeln ? " Bit/" : " Bits/") + std::to_string(samplerate) +
         " Sample";
}

// The file's path below the group's folder.
std::string Unterpfad(const std::string& datei, const std::string& ordner) {
  // A path shorter than the folder compares unequal too and stays whole. Below "/in/C/", "/in/C/CD
  // 1/eins.mp3" becomes "CD 1/eins.mp3".
  return datei.compare(0, ordner.size(), ordner) == 0 ? datei.substr(ordner.size()) : datei;
}

// Which conversions a run with -F would leave out: their outputs are done.
// Each check asks a few questions of the file system; on a share they are
// asked side by side, as the walk asks its own.
std::vector<bool> SchonFertig(const std::vector<TAuftrag>& auftraege) {
  // Chars, because in a std::vector<bool> neighbouring entries share storage and threads writing
  // them would race. Without Fortsetzen all stay 0.
  std::vector<char> fertig(auftraege.size(), 0);
  if (Fortsetzen) {
    std::atomic<size_t> naechster{0};
    const auto pruefe = [&] {
      for (size_t i; (i = naechster++) < auftraege.size();) {
        const TAuftrag& a = auftraege[i];
        fertig[i] = AusgabeFertig(a.Indatei, a.Outdatei, a.Bitrate, a.Samplerate);
      }
    };
    std::vector<std::thread> helfer;
    const size_t anzahl = std::min<size_t>(kPlanAnfragen, auftraege.size());
    // Begins at 1 because the calling thread checks too; an empty plan starts no thread.
    for (size_t k = 1; k < anzahl; ++k) helfer.emplace_back(pruefe);
    pruefe();
    for (std::thread& t : helfer) t.join();
  }
  return std::vector<bool>(fertig.begin(), fertig.end());
}

void ZeigeFertige(int32_t anzahl) {
  if (anzahl > 0) SchreibeZeile("Schon fertig: " + Dateianzahl(anzahl) + ".");
}

void ZeigeZeile(const std::string& zeile) {
  if (!zeile.empty()) SchreibeZeile(zeile);
}

void ZeigeGruppe(const TPlanGruppe& gruppe, const std::vector<TAuftrag>& auftraege,
                 const std::vector<bool>& fertig) {
  ZeigeZeile(Suchzeile(gruppe));
  for (const std::string& zeile : gruppe.Fehler) SchreibeZeile(zeile);
  ZeigeZeile(Schlusszeile(gruppe));
  if (gruppe.Ausgang != TAusgang::Bearbeiten) return;
  std::vector<size_t> offen;
  for (int32_t i = gruppe.ErsterAuftrag; i < gruppe.ErsterAuftrag + gruppe.AnzahlAuftraege; ++i)
    if (!fertig[static_cast<size_t>(i)]) offen.push_back(static_cast<size_t>(i));
  const auto n = static_cast<int32_t>(offen.size());
  // When every output of the group is done, only the count of done files follows.
  if (n > 0)
    SchreibeZeile("Würde " + Dateianzahl(n) + " bearbeiten (" +
                  Raten(gruppe.Ziel.Bitrate, gruppe.Ziel.Samplerate, n == 1) + "):");
  for (size_t i : offen) {
    const TAuftrag& a = auftraege[i];
    SchreibeZeile("  \"" + Sichtbar(Unterpfad(a.Indatei, gruppe.Pfad)) + "\" (" +
                  Raten(a.QuellBitrate, a.QuellSamplerate, false) + ")");
  }
  ZeigeFertige(gruppe.AnzahlAuftraege - n);
}

void ZeigeSumme(const std::vector<TAuftrag>& auftraege, const std::vector<bool>& fertig) {
  SchreibeZeile();
  int32_t anzahl = 0;
  int64_t sekunden = 0;
  int64_t bytes = 0;
  for (size_t i = 0; i < auftraege.size(); ++i) {
    if (fertig[i]) continue;
    ++anzahl;
    sekunden += auftraege[i].Dauer;
    bytes += ErwarteteGroesse(auftraege[i]);
  }
  if (anzahl == 0) {
    SchreibeZeile("Es würde nichts bearbeitet.");
  } else {
    SchreibeZeile("Würde " + Dateianzahl(anzahl) + " bearbeiten: Spielzeit " +
                  DauerAlsText(static_cast<double>(sekunden)) + ", etwa " +
                  GroesseAlsText(true, bytes) + ".");
  }
  ZeigeFertige(static_cast<int32_t>(auftraege.size()) - anzahl);
}

}  // namespace

int64_t ErwarteteGroesse(const TAuftrag& auftrag) {
  using rillwerk::kBytesPerKbitSecond;
  // At 125 bytes per kbit, 600 s from 64 to 128 kbit/s with 4,810,000 bytes of input give
  // 4,800,000 of audio, a rest of 10,000 and 9,610,000 in all. The duration is widened first, as
  // 32 bits would overflow at 320 kbit/s after some 15 hours.
  const int64_t audio = int64_t{auftrag.Dauer} * auftrag.QuellBitrate * kBytesPerKbitSecond;
  // An input smaller than its rate and playing time suggest would otherwise give a negative rest
  // and shrink the estimate.
  const int64_t rest = std::max<int64_t>(auftrag.Groesse - audio, 0);
  return int64_t{auftrag.Dauer} * auftrag.Bitrate * kBytesPerKbitSecond + rest;
}

std::vector<bool> ZeigePlan(const TPlan& plan) {
  // After a cancel the list is empty rather than all false, so a caller must not index it by
  // conversion number.
  const std::vector<bool> fertig = Abbruch ? std::vector<bool>() : SchonFertig(plan.Auftraege());
  for (const TPlanGruppe& gruppe : plan.Gruppen()) {
    AnzGefunden += gruppe.Gefunden;
    AnzFehler += static_cast<int32_t>(gruppe.Fehler.size());
    if (!Abbruch) ZeigeGruppe(gruppe, plan.Auftraege(), fertig);
  }
  if (!Abbruch) ZeigeSumme(plan.Auftraege(), fertig);
  return fertig;
}

}  // namespace sondrel

// The run's plan, made by a quiet walk before anything is converted: the
// walk's story group by group, as the screen will tell it, and the
// conversions of all groups as one list in file order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/auftrag.h"
#include "convert/ergebnis.h"
#include "convert/laufanzeige.h"
#include "inventory/counter.h"

namespace sondrel {

struct TPlanGruppe {
  enum class TAusgang {
    Offen,         // the walk was cancelled inside the group
    KeineDateien,  // "Keine MP3-Dateien gefunden!"
    AlleOk,        // "Alle MP3-Dateien sind OK!"
    Bearbeiten,    // its conversions follow its status line
    OhneGruppe,    // only what the walk logged behind the last group
  };

  // The folder that opens the group (its "Suche" line).
  std::string Pfad;
  // The *.mp3 entries the walk counted in it.
  int32_t Gefunden = 0;
  // The walk's log lines, each an error, in walk order; lines of folders
  // walked while no group was open go with the next group.
  std::vector<std::string> Fehler;
  TAusgang Ausgang = TAusgang::Offen;
  // Once the walk has decided a group with files: its most common
  // combination, and the target its copies are made at (the encoder's bit
  // rate of it).
  TCounterRec Haeufigste;
  TCounterRec Ziel;
  std::string Statusmeldung;
  // Its conversions in the plan's list; the first is where they would begin
  // also when there are none.
  int32_t ErsterAuftrag = 0;
  int32_t AnzahlAuftraege = 0;
};

// One *.mp3 entry the walk counted, kept only for a run that reports on
// each file (TPlan::MerkeEintraege).
struct TPlanEintrag {
  std::string Indatei;
  // Its group in Gruppen().
  int32_t Gruppe = 0;
  // Probed: identified with its rates, or not (with the log line). Neither
  // when the walk was cancelled at it.
  bool Geprobt = false;
  bool Erkannt = false;
  int32_t Bitrate = 0;
  int32_t Samplerate = 0;
  std::string Zeile;
  // Its conversion in the plan's list (-1: none) and the copy's path.
  int32_t Auftrag = -1;
  std::string Outdatei;
};

class TPlan {
 public:
  // `anzeige`, when given, shows how many files the walk has found.
  explicit TPlan(TLaufanzeige* anzeige = nullptr) : FAnzeige(anzeige) {}

  // A folder at the group level opens a group.
  void OeffneGruppe(const std::string& pfad);
  // The group last opened (or what waits for the next one).
  TPlanGruppe& Gruppe();
  // From now on each *.mp3 entry is kept with what the walk made of it.
  void MerkeEintraege() { FMerkeEintraege = true; }
  bool MerktEintraege() const { return FMerkeEintraege; }
  // An *.mp3 entry counted (`datei`, its full path); a line for the log,
  // counted as an error.
  void Gefunden(const std::string& datei = std::string());
  void Fehler(const std::string& zeile) { Gruppe().Fehler.push_back(zeile); }
  // The entry found last was probed: identified at these rates, or not,
  // with its line for the log.
  void Erkannt(int32_t bitrate, int32_t samplerate);
  void NichtErkannt(const std::string& zeile);
  // Closes the open group with its conversions (none for the closing
  // messages).
  void SchliesseGruppe(TPlanGruppe::TAusgang ausgang, std::vector<TAuftrag> auftraege = {});
  // The walk is over (or cancelled): what was logged behind the last group
  // keeps its place.
  void Ende();

  const std::vector<TPlanGruppe>& Gruppen() const { return FGruppen; }
  const std::vector<TAuftrag>& Auftraege() const { return FAuftraege; }
  // Gives the conversions to the queue; the groups keep their numbers.
  std::vector<TAuftrag> NimmAuftraege() { return std::move(FAuftraege); }

  const std::vector<TPlanEintrag>& Eintraege() const { return FEintraege; }
  // What became of each conversion, by its number (set once the run is
  // over; empty when nothing ran).
  void SetzeErgebnisse(std::vector<TKonvertierungsergebnis> ergebnisse) {
    FErgebnisse = std::move(ergebnisse);
  }
  const std::vector<TKonvertierungsergebnis>& Ergebnisse() const { return FErgebnisse; }

 private:
  bool GruppeOffen() const;
  // The number in Gruppen() of the group Gruppe() is, the one to come when
  // none is open.
  int32_t NummerDerGruppe() const;

  std::vector<TPlanGruppe> FGruppen;
  TPlanGruppe FWartend;  // logged while no group was open
  std::vector<TAuftrag> FAuftraege;
  TLaufanzeige* FAnzeige;
  int32_t FGefunden = 0;
  bool FMerkeEintraege = false;
  std::vector<TPlanEintrag> FEintraege;
  std::vector<TKonvertierungsergebnis> FErgebnisse;
};

}  // namespace sondrel

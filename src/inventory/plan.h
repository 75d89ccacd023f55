// The run's plan, made by a quiet walk before anything is converted: the
// walk's story group by group, as the screen will tell it, and the
// conversions of all groups as one list in file order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/auftrag.h"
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
  TCounterRec Ziel;
  std::string Statusmeldung;
  // Its conversions in the plan's list; the first is where they would begin
  // also when there are none.
  int32_t ErsterAuftrag = 0;
  int32_t AnzahlAuftraege = 0;
};

class TPlan {
 public:
  // `anzeige`, when given, shows how many files the walk has found.
  explicit TPlan(TLaufanzeige* anzeige = nullptr) : FAnzeige(anzeige) {}

  // A folder at the group level opens a group.
  void OeffneGruppe(const std::string& pfad);
  // The group last opened (or what waits for the next one).
  TPlanGruppe& Gruppe();
  // An *.mp3 entry counted; a line for the log, counted as an error.
  void Gefunden();
  void Fehler(const std::string& zeile) { Gruppe().Fehler.push_back(zeile); }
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

 private:
  bool GruppeOffen() const;

  std::vector<TPlanGruppe> FGruppen;
  TPlanGruppe FWartend;  // logged while no group was open
  std::vector<TAuftrag> FAuftraege;
  TLaufanzeige* FAnzeige;
  int32_t FGefunden = 0;
};

}  // namespace sondrel

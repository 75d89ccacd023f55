/*
 * Collects the walk's findings group by group, while the conversions of all groups go into one
 * list that each group refers to by start and count. Findings that arrive while no group is open
 * gather in FWartend, which the next OeffneGruppe takes over or Ende appends as a last group.
 */
#include "inventory/plan.h"

#include <iterator>

namespace sondrel {

bool TPlan::GruppeOffen() const {
  return !FGruppen.empty() && FGruppen.back().Ausgang == TPlanGruppe::TAusgang::Offen;
}

void TPlan::OeffneGruppe(const std::string& pfad) {
  TPlanGruppe gruppe = std::move(FWartend);
  // Moving leaves the plain counter unchanged, so without this reset its files would be counted
  // again.
  FWartend = TPlanGruppe();
  gruppe.Pfad = pfad;
  gruppe.ErsterAuftrag = static_cast<int32_t>(FAuftraege.size());
  FGruppen.push_back(std::move(gruppe));
}

TPlanGruppe& TPlan::Gruppe() { return GruppeOffen() ? FGruppen.back() : FWartend; }

void TPlan::Gefunden() {
  ++Gruppe().Gefunden;
  ++FGefunden;
  if (FAnzeige != nullptr) FAnzeige->Plane(FGefunden);
}

void TPlan::SchliesseGruppe(TPlanGruppe::TAusgang ausgang, std::vector<TAuftrag> auftraege) {
  TPlanGruppe& gruppe = Gruppe();
  gruppe.Ausgang = ausgang;
  // Read before the insert below, while the list's size is still the index of this group's first
  // conversion.
  gruppe.ErsterAuftrag = static_cast<int32_t>(FAuftraege.size());
  gruppe.AnzahlAuftraege = static_cast<int32_t>(auftraege.size());
  FAuftraege.insert(FAuftraege.end(), std::make_move_iterator(auftraege.begin()),
                    std::make_move_iterator(auftraege.end()));
}

void TPlan::Ende() {
  if (FWartend.Fehler.empty() && FWartend.Gefunden == 0) return;
  FWartend.Ausgang = TPlanGruppe::TAusgang::OhneGruppe;
  FWartend.ErsterAuftrag = static_cast<int32_t>(FAuftraege.size());
  FGruppen.push_back(std::move(FWartend));
  FWartend = TPlanGruppe();
}

}  // namespace sondrel

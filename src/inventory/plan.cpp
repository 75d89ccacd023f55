/*
 * Gathers what the walk reports into groups, one shared list of conversions and, on request, an
 * entry per found file. Reports made while no group is open collect in FWartend, which
 * OeffneGruppe turns into the next group and Ende into a final one. Erkannt and NichtErkannt write
 * to the newest entry, so they must follow the Gefunden they belong to.
 */
#include "inventory/plan.h"

#include <iterator>
#include <unordered_map>

namespace sondrel {

bool TPlan::GruppeOffen() const {
  return !FGruppen.empty() && FGruppen.back().Ausgang == TPlanGruppe::TAusgang::Offen;
}

void TPlan::OeffneGruppe(const std::string& pfad) {
  TPlanGruppe gruppe = std::move(FWartend);
  // Moving leaves the plain counter Gefunden as it was; without this reset a later group would
  // count the same files again.
  FWartend = TPlanGruppe();
  gruppe.Pfad = pfad;
  gruppe.ErsterAuftrag = static_cast<int32_t>(FAuftraege.size());
  FGruppen.push_back(std::move(gruppe));
}

int32_t TPlan::NummerDerGruppe() const {
  // With one closed group this gives 1, the index to come; once that group is open, 2 - 1 gives 1
  // again.
  return static_cast<int32_t>(FGruppen.size()) - (GruppeOffen() ? 1 : 0);
}

TPlanGruppe& TPlan::Gruppe() { return GruppeOffen() ? FGruppen.back() : FWartend; }

void TPlan::Gefunden(const std::string& datei) {
  ++Gruppe().Gefunden;
  ++FGefunden;
  if (FAnzeige != nullptr) FAnzeige->Plane(FGefunden);
  if (!FMerkeEintraege) return;
  TPlanEintrag eintrag;
  eintrag.Indatei = datei;
  // What is found while no group is open goes with the next one.
  eintrag.Gruppe = NummerDerGruppe();
  FEintraege.push_back(std::move(eintrag));
}

void TPlan::Erkannt(int32_t bitrate, int32_t samplerate) {
  if (FEintraege.empty()) return;
  TPlanEintrag& eintrag = FEintraege.back();
  eintrag.Geprobt = eintrag.Erkannt = true;
  eintrag.Bitrate = bitrate;
  eintrag.Samplerate = samplerate;
}

void TPlan::NichtErkannt(const std::string& zeile) {
  Fehler(zeile);
  if (FEintraege.empty()) return;
  FEintraege.back().Geprobt = true;
  FEintraege.back().Zeile = zeile;
}

void TPlan::SchliesseGruppe(TPlanGruppe::TAusgang ausgang, std::vector<TAuftrag> auftraege) {
  // Read before Ausgang changes: afterwards an open group no longer counts as open, and the number
  // would be one too high to match its entries.
  const int32_t nummer = NummerDerGruppe();
  TPlanGruppe& gruppe = Gruppe();
  gruppe.Ausgang = ausgang;
  gruppe.ErsterAuftrag = static_cast<int32_t>(FAuftraege.size());
  gruppe.AnzahlAuftraege = static_cast<int32_t>(auftraege.size());
  if (FMerkeEintraege) {
    // The group's entries are the last ones; each conversion belongs to one.
    std::unordered_map<std::string, size_t> eintragVon;
    // Runs from the back and stops at the previous group; emplace keeps the first hit, so of equal
    // paths the latest entry wins.
    for (size_t e = FEintraege.size(); e-- > 0 && FEintraege[e].Gruppe == nummer;)
      eintragVon.emplace(FEintraege[e].Indatei, e);
    for (size_t k = 0; k < auftraege.size(); ++k) {
      const auto gefunden = eintragVon.find(auftraege[k].Indatei);
      if (gefunden == eintragVon.end()) continue;
      TPlanEintrag& eintrag = FEintraege[gefunden->second];
      eintrag.Auftrag = gruppe.ErsterAuftrag + static_cast<int32_t>(k);
      eintrag.Outdatei = auftraege[k].Outdatei;
    }
  }
  // Comes last, since the move may empty the paths read above.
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

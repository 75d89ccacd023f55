#include "inventory/durchsuche.h"

#include <set>

#include "console/konsole.h"
#include "console/sichtbar.h"
#include "convert/worte.h"
#include "inventory/dateien.h"
#include "inventory/vorauslauf.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

bool AbbruchGewuenscht() {
  if (Abbruch || EscapeGedrueckt()) {
    Abbruch = true;
    return true;
  }
  return false;
}

std::string Statusmeldung(int32_t anzahl, const TCounterRec& best) {
  const std::string raten = std::to_string(best.Bitrate) + " Bit" + (anzahl == 1 ? "" : "s") + "/" +
                            std::to_string(best.Samplerate) + " Sample): ";
  return anzahl == 1 ? "Bearbeite 1 Datei (" + raten
                     : "Bearbeite " + std::to_string(anzahl) + " Dateien (" + raten;
}

TAuftrag Auftrag(const TDatei& datei, const TCounterRec& ziel) {
  TAuftrag auftrag;
  auftrag.Indatei = datei.Indatei();
  auftrag.Outdatei = datei.Outdatei();
  auftrag.Bitrate = ziel.Bitrate;
  auftrag.Samplerate = ziel.Samplerate;
  auftrag.QuellBitrate = datei.Bitrate();
  auftrag.QuellSamplerate = datei.Samplerate();
  auftrag.Dauer = datei.Dauer();
  auftrag.Groesse = datei.Groesse();
  auftrag.EingabeVerweis = datei.Verweis();
  return auftrag;
}

// The group step: the group's target and what is left to convert go into
// the plan; the inventory is empty afterwards.
void Gruppenschritt(TPlan& plan) {
  using TAusgang = TPlanGruppe::TAusgang;
  if (Dateien->Count() == 0) {
    plan.SchliesseGruppe(TAusgang::KeineDateien);
    return;
  }
  TPlanGruppe& gruppe = plan.Gruppe();
  gruppe.Haeufigste = Dateien->Counter().GetBestBitSample();
  gruppe.Ziel = Dateien->Ziel();
  if (Dateien->Count() == 1) {
    Dateien->Clear();
  } else {
    Dateien->ClearBestBitSampleFiles();
  }
  if (Dateien->Count() == 0) {
    plan.SchliesseGruppe(TAusgang::AlleOk);
    return;
  }
  const TCounterRec best = gruppe.Ziel;
  gruppe.Statusmeldung = Statusmeldung(Dateien->Count(), best);
  std::vector<TAuftrag> auftraege;
  for (int32_t i = 0; i < Dateien->Count(); ++i)
    auftraege.push_back(Auftrag(Dateien->GetList(i), best));
  plan.SchliesseGruppe(TAusgang::Bearbeiten, std::move(auftraege));
  Dateien->Clear();
}

// Like a file that cannot be identified: counted, a beep and a log line,
// never skipped without a word.
void OrdnerNichtLesbar(const std::string& aPath, TPlan& plan) {
  plan.Fehler("Der Ordner \"" + Sichtbar(aPath) + "\" konnte nicht gelesen werden!");
}

// `ordner` is listed by the look-ahead; subfolders are opened relative to
// it, so depth has no limit. `besucht` holds the folders entered so far, so
// a link back into the tree is followed only once.
void Durchsuche(TVorauslauf& voraus, const TVorauslauf::TOrdner& ordner,
                std::set<platform::TFileId>& besucht, TPlan& plan) {
  if (AbbruchGewuenscht()) return;
  if (!voraus.Gelistet(ordner, AbbruchGewuenscht)) return;
  if (ordner->IdBekannt && !besucht.insert(ordner->Id).second) {
    voraus.Verwirf(*ordner);
    return;
  }
  const std::string& aPath = ordner->Pfad;
  const int32_t ebene = Pfadebene(Inordner, aPath);
  if (ebene == Ordnerebene) plan.OeffneGruppe(aPath);
  if (!ordner->Lesbar) OrdnerNichtLesbar(aPath, plan);
  if (ebene >= Ordnerebene) Dateien->ReadMp3sFromPath(aPath, voraus, *ordner, plan);
  const std::vector<platform::TFolderEntry>& eintraege = ordner->Eintraege;
  for (size_t i = 0; i < eintraege.size(); ++i) {
    // One that cannot be opened is still walked as an empty folder, as the
    // one that cannot be listed: its group is closed and it is logged.
    if (eintraege[i].Kind == platform::TEntryKind::Folder)
      Durchsuche(voraus, voraus.Unterordner(*ordner, i), besucht, plan);
    if (AbbruchGewuenscht()) break;
  }
  if (Abbruch) return;
  voraus.Erledigt(*ordner);
  if (ebene != Ordnerebene) return;
  Gruppenschritt(plan);
}

}  // namespace

int32_t Pfadebene(const std::string& aBasis, const std::string& aPfad) {
  const std::string rest = aPfad.size() > aBasis.size() ? aPfad.substr(aBasis.size()) : "";
  return ZaehleWorte(rest, std::string(1, platform::kPathDelimiter)) + 1;
}

void DurchsucheOrdner(const std::string& aPath, TPlan& plan, int32_t anfragen) {
  std::set<platform::TFileId> besucht;
  TVorauslauf voraus(aPath, Inordner, Outordner, Ordnerebene, anfragen);
  Durchsuche(voraus, voraus.Wurzel(), besucht, plan);
  plan.Ende();
  // What the run may not write to or clean up.
  Inordnerbaum.insert(besucht.begin(), besucht.end());
}

}  // namespace sondrel

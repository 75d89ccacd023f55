#include "inventory/ausfuehrung.h"

#include <set>

#include "console/konsole.h"
#include "convert/bearbeitung.h"
#include "convert/fehler.h"
#include "convert/fortsetzen.h"
#include "convert/inordnerschutz.h"
#include "convert/temporaer.h"
#include "convert/warteschlange.h"
#include "id3/temp_file.h"
#include "inventory/gruppenzeilen.h"
#include "platform/paths.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

using TAusgang = TPlanGruppe::TAusgang;

// What the walk counted and logged in the group.
void Verbuche(const TPlanGruppe& gruppe) {
  AnzGefunden += gruppe.Gefunden;
  for (const std::string& zeile : gruppe.Fehler) VerbucheFehler(zeile);
}

// A line of the walk's story: on a line of its own, left open behind it.
void Erzaehle(const std::string& zeile) {
  if (zeile.empty()) return;
  SchreibeZeile();
  Schreibe(zeile);
}

// The group's lines, and its conversions behind its status line. False when
// the run was cancelled in it.
bool Erzaehle(const TPlanGruppe& gruppe, TWarteschlange& schlange) {
  Erzaehle(Suchzeile(gruppe));
  Verbuche(gruppe);
  Erzaehle(Schlusszeile(gruppe));
  if (gruppe.Ausgang != TAusgang::Bearbeiten) return true;
  Erzaehle(gruppe.Statusmeldung);
  return StarteBearbeitung(schlange, gruppe.ErsterAuftrag, gruppe.AnzahlAuftraege,
                           gruppe.Statusmeldung);
}

// What a killed run left in the folders this run writes to, the one the
// encoder writes to when an output's folder takes no new file included;
// never in a folder that lands in the input tree, where no output goes.
void EntferneResteDerAusgabeordner(const std::vector<TAuftrag>& auftraege) {
  std::set<std::string> ordner;
  for (const TAuftrag& a : auftraege) ordner.insert(platform::ExtractFilePath(a.Outdatei));
  const std::string ausweich = rillwerk::FallbackFolder();
  if (!ausweich.empty()) ordner.insert(ausweich);
  for (const std::string& o : ordner)
    if (!LandetImInordner(o)) EntferneReste(o);
}

// Until the first conversion starts, Escape ends the run at a group's start
// as it ends the walk on entering a folder; from then on the batch asks.
bool AbbruchVorDemStart(const TWarteschlange& schlange) {
  if (schlange.Naechster() > 0) return false;
  if (Abbruch || EscapeGedrueckt()) Abbruch = true;
  return Abbruch;
}

// After a cancel in group `abbruch`: the groups up to the last one with a
// completed conversion, as far as the walk and those conversions go.
void HoleNach(const std::vector<TPlanGruppe>& gruppen, size_t abbruch, TWarteschlange& schlange) {
  const int32_t letzter = schlange.LetzterUngemeldeter();
  for (size_t g = abbruch + 1; g < gruppen.size() && gruppen[g].ErsterAuftrag <= letzter; ++g) {
    Verbuche(gruppen[g]);
    MeldeErledigte(schlange, gruppen[g].ErsterAuftrag, gruppen[g].AnzahlAuftraege);
  }
}

// The groups told one after another while the queue converts.
void ErzaehleGruppen(const std::vector<TPlanGruppe>& gruppen, TWarteschlange& schlange) {
  schlange.ZeigeGesamtstand();
  for (size_t g = 0; g < gruppen.size(); ++g) {
    if (AbbruchVorDemStart(schlange)) return;
    if (Erzaehle(gruppen[g], schlange)) continue;
    HoleNach(gruppen, g, schlange);
    return;
  }
  schlange.ZeigeGesamtstand();
}

}  // namespace

void FuehrePlanAus(TPlan& plan, TLaufanzeige* anzeige) {
  const std::vector<TPlanGruppe>& gruppen = plan.Gruppen();
  if (Abbruch) {
    for (const TPlanGruppe& gruppe : gruppen) Verbuche(gruppe);
    return;
  }
  EntferneResteDerAusgabeordner(plan.Auftraege());
  TWarteschlange schlange(plan.NimmAuftraege(), Gleichzeitig,
                          Fortsetzen ? KonvertiereFallsNoetig : KonvertiereDatei);
  if (plan.MerktEintraege()) schlange.MerkeErgebnisse();
  schlange.SetzeAnzeige(anzeige);
  ErzaehleGruppen(gruppen, schlange);
  plan.SetzeErgebnisse(schlange.NimmErgebnisse());
}

}  // namespace sondrel

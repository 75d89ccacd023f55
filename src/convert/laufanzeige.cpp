/*
 * Turns two sources of figures into title texts: a bare count during planning, throttled by the
 * clock, and the queue's totals during conversion, shown on each call. The first totals that
 * report a started conversion fix FBeginn, from which the time left is estimated.
 */
#include "convert/laufanzeige.h"

#include "console/fenstertitel.h"
#include "convert/warteschlange.h"

namespace sondrel {
namespace {

constexpr auto kPlanTakt = std::chrono::milliseconds(200);

}  // namespace

// Dated one interval back, so that the first Plane shows its figure at once.
TLaufanzeige::TLaufanzeige(std::string programm)
    : FProgramm(std::move(programm)), FGeplant(TUhr::now() - kPlanTakt) {}

void TLaufanzeige::Plane(int32_t gefunden) {
  const auto jetzt = TUhr::now();
  if (jetzt - FGeplant < kPlanTakt) return;
  FGeplant = jetzt;
  FTitel.Show(PlanTitel(FProgramm, gefunden), 0);
}

void TLaufanzeige::Zeige(const TWarteschlange& schlange) {
  const TWarteschlange::TGesamtstand stand = schlange.Gesamtstand();
  const auto jetzt = TUhr::now();
  if (stand.Begonnen && !FBeginn) FBeginn = jetzt;
  std::optional<double> rest;
  if (FBeginn) {
    // Kept outputs (-F) took no encoding: they tell nothing of its speed.
    const double wand = std::chrono::duration<double>(jetzt - *FBeginn).count();
    // With 60 s in all, 40 done and 20 of them kept, the estimate rests on 20 of 40.
    rest = FSchaetzung.Schaetze(wand, stand.FertigSekunden - stand.BehaltenSekunden,
                                stand.GesamtSekunden - stand.BehaltenSekunden);
  }
  const int prozent =
      LaufProzent(stand.Fertig, stand.Gesamt, stand.FertigSekunden, stand.GesamtSekunden);
  FTitel.Show(FensterTitel(FProgramm, stand.Fertig, stand.Gesamt, prozent, rest), prozent);
}

}  // namespace sondrel

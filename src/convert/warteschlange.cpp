/*
 * Takes each conversion from Wartet through Laeuft and Fertig to Gemeldet. StarteNaechsten gives
 * it its state and a thread, Ernte joins the ended workers and adds them to the running totals,
 * and Gemeldet frees the state. Progress is read from the workers' Params at any time, but a
 * conversion counts as ended only once Ernte or StoppeAlle has taken it in.
 */
#include "convert/warteschlange.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "convert/groesse.h"
#include "convert/laufanzeige.h"
#include "runstate/laufzustand.h"

namespace sondrel {

// FStand and FLaeufe take their size from FAuftraege, which must stay declared before them. A
// limit below 1 becomes 1, as HatPlatz would otherwise never be true.
TWarteschlange::TWarteschlange(std::vector<TAuftrag> auftraege, int32_t gleichzeitig,
                               TKonvertierer konvertiere)
    : FAuftraege(std::move(auftraege)),
      FStand(FAuftraege.size(), TStand::Wartet),
      FLaeufe(FAuftraege.size()),
      FGleichzeitig(std::max(gleichzeitig, 1)),
      FKonvertiere(konvertiere) {
  FAbgeschlossen.Gesamt = Anzahl();
  for (const TAuftrag& a : FAuftraege) FAbgeschlossen.GesamtSekunden += a.Dauer;
}

TWarteschlange::~TWarteschlange() {
  if (FLaufende.empty()) return;
  Abbruch = true;
  StoppeAlle();
}

bool TWarteschlange::HatPlatz() const {
  return FNaechster < Anzahl() && static_cast<int32_t>(FLaufende.size()) < FGleichzeitig;
}

int64_t TWarteschlange::LaufendeGroesse() const {
  int64_t summe = 0;
  // An ended worker not yet taken in holds back nothing more; a negative size counts as 0.
  for (int32_t i : FLaufende)
    if (FLaeufe[Platz(i)]->Params.Laeuft) summe += std::max<int64_t>(FLaeufe[Platz(i)]->Groesse, 0);
  return summe;
}

void TWarteschlange::StarteNaechsten(int64_t groesse) {
  const int32_t i = FNaechster++;
  // On the heap, so that the worker's reference to Params stays valid when `lauf` moves into
  // FLaeufe.
  auto lauf = std::make_unique<TLauf>(FAuftraege[Platz(i)], FEnde, groesse);
  TThreadParams& params = lauf->Params;
  // Set before the thread exists: set later, it could overwrite the false of a worker already
  // done, and Ernte would never take it in.
  params.Laeuft = true;
  try {
    lauf->Thread = std::thread(KonvertierungsThread, std::ref(params), FKonvertiere);
  } catch (const std::system_error& e) {
    // Without a thread the conversion counts as ended with an error, and the next Ernte takes it
    // in like the others.
    params.ErrorCode = e.code().value() != 0 ? e.code().value() : -1;
    params.Laeuft = false;
  }
  FLaeufe[Platz(i)] = std::move(lauf);
  FStand[Platz(i)] = TStand::Laeuft;
  FLaufende.push_back(i);
}

void TWarteschlange::NimmAuf(int32_t i) {
  TLauf& lauf = *FLaeufe[Platz(i)];
  if (lauf.Thread.joinable()) lauf.Thread.join();
  FStand[Platz(i)] = TStand::Fertig;
  const double dauer = Auftrag(i).Dauer;
  ++FAbgeschlossen.Fertig;
  FAbgeschlossen.FertigSekunden += dauer;
  if (lauf.Params.Behalten) FAbgeschlossen.BehaltenSekunden += dauer;
}

void TWarteschlange::Ernte() {
  auto beendet = [this](int32_t i) { return !FLaeufe[Platz(i)]->Params.Laeuft; };
  for (int32_t i : FLaufende)
    if (beendet(i)) NimmAuf(i);
  // Goes by FStand instead of asking Laeuft again: a worker ending between the two passes would be
  // dropped unjoined and uncounted.
  FLaufende.erase(std::remove_if(FLaufende.begin(), FLaufende.end(),
                                 [this](int32_t i) { return FStand[Platz(i)] == TStand::Fertig; }),
                  FLaufende.end());
}

void TWarteschlange::Warte(int ms) { FEnde.Warte(ms); }

double TWarteschlange::Anteil(int32_t i) const {
  // Duration first: the position is never published above it.
  const TKonvertierungsfortschritt& f = FLaeufe[Platz(i)]->Params.Fortschritt;
  const int32_t gesamt = f.FConvertProzentMaxDauer;
  const int32_t anteil = f.FConvertProzentAktDauer;
  return Prozent(1, gesamt, anteil);
}

int32_t TWarteschlange::Prozentsatz(int32_t i) const {
  switch (Stand(i)) {
    case TStand::Wartet: return 0;
    case TStand::Laeuft: return static_cast<int32_t>(std::nearbyint(100 * Anteil(i)));
    default: return 100;
  }
}

TWarteschlange::TGesamtstand TWarteschlange::Gesamtstand() const {
  TGesamtstand stand = FAbgeschlossen;
  stand.Begonnen = FNaechster > 0;
  // Added to a copy: 30 s at half give 15 here, and NimmAuf later adds the full 30 to
  // FAbgeschlossen.
  for (int32_t i : FLaufende) stand.FertigSekunden += Auftrag(i).Dauer * Anteil(i);
  return stand;
}

void TWarteschlange::ZeigeGesamtstand() const {
  if (FAnzeige != nullptr) FAnzeige->Zeige(*this);
}

void TWarteschlange::Gemeldet(int32_t i) {
  FLaeufe[Platz(i)].reset();
  FStand[Platz(i)] = TStand::Gemeldet;
}

void TWarteschlange::Verbucht(int32_t i, TKonvertierungsergebnis ergebnis) {
  if (Platz(i) < FErgebnisse.size()) FErgebnisse[Platz(i)] = std::move(ergebnis);
}

int32_t TWarteschlange::LetzterUngemeldeter() const {
  // Stand is asked first, as Gestoppt needs the state that is null before the start and after
  // Gemeldet.
  for (int32_t i = FNaechster - 1; i >= 0; --i)
    if (Stand(i) == TStand::Fertig && !Gestoppt(i)) return i;
  return -1;
}

void TWarteschlange::StoppeAlle() {
  // All are asked to stop before the first join, so that they end side by side.
  for (int32_t i : FLaufende) StoppeKonvertierung(FLaeufe[Platz(i)]->Params);
  for (int32_t i : FLaufende) NimmAuf(i);
  FLaufende.clear();
}

}  // namespace sondrel

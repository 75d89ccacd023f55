// The conversions of the whole run as one queue: started in file order, up
// to a number at once, whatever group each belongs to. Only the main thread
// calls it; each started conversion has a worker thread and state of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "convert/auftrag.h"
#include "convert/ergebnis.h"
#include "convert/konvertierung.h"

namespace sondrel {

class TLaufanzeige;

class TWarteschlange {
 public:
  enum class TStand { Wartet, Laeuft, Fertig, Gemeldet };

  // How far the whole queue is.
  struct TGesamtstand {
    int32_t Fertig = 0;  // conversions that ended (kept outputs too)
    int32_t Gesamt = 0;
    // Playing time converted (the running conversions' share included) or
    // kept, and of it kept with -F; playing time of all conversions.
    double FertigSekunden = 0;
    double BehaltenSekunden = 0;
    double GesamtSekunden = 0;
    bool Begonnen = false;  // a conversion has started
  };

  // `konvertiere` is what each worker runs (a test puts its own there).
  TWarteschlange(std::vector<TAuftrag> auftraege, int32_t gleichzeitig,
                 TKonvertierer konvertiere = KonvertiereDatei);
  // Leaving by an exception must not destroy a worker that still writes into
  // its state: what runs is stopped and waited for.
  ~TWarteschlange();
  TWarteschlange(const TWarteschlange&) = delete;
  TWarteschlange& operator=(const TWarteschlange&) = delete;

  int32_t Anzahl() const { return static_cast<int32_t>(FAuftraege.size()); }
  const TAuftrag& Auftrag(int32_t i) const { return FAuftraege[Platz(i)]; }

  // The next conversion to start; Anzahl() once all have started.
  int32_t Naechster() const { return FNaechster; }
  // True while there is one to start and room for it.
  bool HatPlatz() const;
  // Input bytes of the conversions running, held back from the free space.
  int64_t LaufendeGroesse() const;
  // Starts conversion Naechster(); `groesse` is the size of its input.
  void StarteNaechsten(int64_t groesse);

  // Takes in the conversions whose workers have ended: joined, results ready.
  void Ernte();
  // Blocks up to `ms` milliseconds; returns at once when a worker has ended
  // since the last call.
  void Warte(int ms);

  // As of the last Ernte: a worker that ended since still counts as running.
  TStand Stand(int32_t i) const { return FStand[Platz(i)]; }
  // How far conversion i is in its own playing time, in whole percent: 0
  // before it starts, 100 once it has been taken in.
  int32_t Prozentsatz(int32_t i) const;
  // The results of a conversion taken in; gone after Gemeldet(i).
  const TThreadParams& Ergebnis(int32_t i) const { return FLaeufe[Platz(i)]->Params; }
  // True for one that was stopped before it completed.
  bool Gestoppt(int32_t i) const { return Ergebnis(i).StoppVerlangt; }
  // Its result has been counted: the state is let go.
  void Gemeldet(int32_t i);
  // The last conversion taken in that completed (was not stopped) and is
  // not yet counted; -1 when there is none.
  int32_t LetzterUngemeldeter() const;

  // From now on what became of each conversion counted is kept, for a run
  // that reports on each file.
  void MerkeErgebnisse() { FErgebnisse.resize(FAuftraege.size()); }
  // Conversion i was counted so (kept only after MerkeErgebnisse).
  void Verbucht(int32_t i, TKonvertierungsergebnis ergebnis);
  // What was kept, by the conversions' numbers; a conversion not counted
  // (not started, stopped) is Offen.
  std::vector<TKonvertierungsergebnis> NimmErgebnisse() { return std::move(FErgebnisse); }

  // Asks every running encoder to stop and waits for every worker; call it
  // with Abbruch set, so that an encoder still being started stops too.
  void StoppeAlle();

  TGesamtstand Gesamtstand() const;
  // Where the whole queue's progress is shown, when anywhere.
  void SetzeAnzeige(TLaufanzeige* anzeige) { FAnzeige = anzeige; }
  void ZeigeGesamtstand() const;

 private:
  // The state of one started conversion.
  struct TLauf {
    TLauf(const TAuftrag& auftrag, TEndeSignal& ende, int64_t groesse)
        : Params(auftrag, ende), Groesse(groesse) {}
    TThreadParams Params;
    int64_t Groesse;  // of the input
    std::thread Thread;
  };
  static size_t Platz(int32_t i) { return static_cast<size_t>(i); }
  void NimmAuf(int32_t i);
  // The share of its playing time a running conversion has done, 0..1.
  double Anteil(int32_t i) const;

  std::vector<TAuftrag> FAuftraege;
  std::vector<TStand> FStand;
  std::vector<std::unique_ptr<TLauf>> FLaeufe;  // index = the conversion's
  std::vector<int32_t> FLaufende;               // started, not yet taken in
  TEndeSignal FEnde;
  int32_t FNaechster = 0;
  int32_t FGleichzeitig;
  TKonvertierer FKonvertiere;
  TLaufanzeige* FAnzeige = nullptr;
  TGesamtstand FAbgeschlossen;  // the conversions taken in, and the totals
  std::vector<TKonvertierungsergebnis> FErgebnisse;
};

}  // namespace sondrel

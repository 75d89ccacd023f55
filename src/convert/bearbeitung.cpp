#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <system_error>
#include <thread>

#include "convert/bearbeitung.h"

#include "console/konsole.h"
#include "console/sichtbar.h"
#include "convert/groesse.h"
#include "convert/konvertierung.h"
#include "convert/temporaer.h"
#include "inventory/dateien.h"
#include "platform/files.h"
#include "platform/process.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

constexpr int64_t kPlatzReserve = 16384;
constexpr int kAnzeigeTaktMs = 50;

struct TCursor {
  int32_t Spalte = 0;
  int32_t Zeile = 0;
  void Merke() {
    Spalte = CursorSpalte();
    Zeile = CursorZeile();
  }
  void Setze() const { SetzeCursor(Spalte, Zeile); }
};

std::string Fortschritt(int32_t nummer, int32_t prozent) {
  return std::to_string(nummer) + " (" + std::to_string(prozent) + "%)...";
}

// One conversion of the batch: its worker and what the worker writes into.
// Leaving the batch by an exception (a console write that failed) must not
// destroy a running worker nor the parameters it still writes into: the
// encoder is asked to stop (also one still being started, which looks at
// Abbruch) and the worker waited for.
struct TAuftrag {
  TAuftrag(const TDatei& datei, const TCounterRec& ziel, TEndeSignal& ende, int64_t groesse)
      : Params(datei, ziel, ende), Groesse(groesse) {}
  ~TAuftrag() {
    if (!Worker.joinable()) return;
    if (Params.Laeuft) {
      Abbruch = true;
      StoppeKonvertierung(Params);
    }
    Worker.join();
  }
  TAuftrag(const TAuftrag&) = delete;
  TAuftrag& operator=(const TAuftrag&) = delete;

  void Starte(TKonvertierer konvertiere) {
    Params.Laeuft = true;
    try {
      Worker = std::thread(KonvertierungsThread, std::ref(Params), konvertiere);
    } catch (const std::system_error& e) {
      Params.ErrorCode = e.code().value() != 0 ? e.code().value() : -1;
      Params.Laeuft = false;
    }
  }
  // The share of this file's playing time done, 0 when no duration is known.
  double Anteil() const {
    const int32_t gesamt = Params.Fortschritt.FConvertProzentMaxDauer;
    const int32_t anteil = Params.Fortschritt.FConvertProzentAktDauer;
    return Prozent(1, gesamt, anteil);
  }

  TThreadParams Params;
  int64_t Groesse;  // of the input, held back from the free space while it runs
  std::thread Worker;
};

// The batch over one group: up to Gleichzeitig conversions at once, results
// counted and logged in file order. With one at a time every file shows its
// own figure; with more, one figure counts the files started and the share
// of the group's work done.
class TStapel {
 public:
  TStapel(TDateien& dateien, const TCounterRec& ziel, TCursor& cursor, const TStapelNaht& naht)
      : FDateien(dateien), FZiel(ziel), FCursor(cursor), FNaht(naht), FAuftraege(dateien.Count()) {}

  // False when the batch was cancelled; nothing unfinished is left then.
  // Every pass takes in the ended conversions before it decides anything,
  // and waits on the signal that each worker gives at its end: a worker
  // that ends at any point of a pass ends the wait of that same pass.
  bool Lauf() {
    for (;;) {
      MeldeFertige();
      if (FGemeldet == Anzahl()) break;
      while (FNaechster < Anzahl() && Laufende() < Gleichzeitig) {
        if (!StarteNaechsten()) return Stoppe();
      }
      if (FNaht.NachErnte) FNaht.NachErnte();
      if (FrageAbbruch()) return Stoppe();
      Zeige();
      FEnde.Warte(kAnzeigeTaktMs);
    }
    if (!EinzelnerLauf()) {
      FCursor.Setze();
      Schreibe(Fortschritt(Anzahl(), 100));
    }
    return true;
  }

 private:
  int32_t Anzahl() const { return FDateien.Count(); }
  static bool EinzelnerLauf() { return Gleichzeitig <= 1; }

  int32_t Laufende() const {
    int32_t n = 0;
    for (int32_t i = FGemeldet; i < FNaechster; ++i)
      if (FAuftraege[i]->Params.Laeuft) ++n;
    return n;
  }
  int64_t LaufendeGroesse() const {
    int64_t summe = 0;
    for (int32_t i = FGemeldet; i < FNaechster; ++i)
      if (FAuftraege[i]->Params.Laeuft && FAuftraege[i]->Groesse > 0)
        summe += FAuftraege[i]->Groesse;
    return summe;
  }

  int32_t AnzeigeProzent() const {
    if (EinzelnerLauf()) {
      if (FGemeldet >= FNaechster) return 0;
      // Duration first: the position is never published above it.
      const TKonvertierungsfortschritt& f = FAuftraege[FGemeldet]->Params.Fortschritt;
      const int32_t gesamt = f.FConvertProzentMaxDauer;
      const int32_t anteil = f.FConvertProzentAktDauer;
      return static_cast<int32_t>(std::nearbyint(Prozent(100, gesamt, anteil)));
    }
    double erledigt = FGemeldet;
    for (int32_t i = FGemeldet; i < FNaechster; ++i)
      erledigt += FAuftraege[i]->Params.Laeuft ? FAuftraege[i]->Anteil() : 1.0;
    return static_cast<int32_t>(std::nearbyint(100 * erledigt / Anzahl()));
  }
  void Zeige() const {
    FCursor.Setze();
    const int32_t nummer = EinzelnerLauf() ? FGemeldet + 1 : std::max(FNaechster, 1);
    Schreibe(Fortschritt(nummer, AnzeigeProzent()));
  }

  // After a question: the status line again, and the figure behind it.
  void FrageFortsetzen(int32_t nummer) {
    SchreibeZeile();
    Schreibe(FDateien.Statusmeldung());
    FCursor.Merke();
    if (nummer == 0) return;
    if (EinzelnerLauf()) {
      Schreibe(Fortschritt(nummer, 0));
    } else {
      Zeige();
    }
  }

  // False when the user chose to stop for want of space.
  bool PlatzReicht(const TDatei& datei, int64_t groesse, int32_t nummer) {
    const int64_t frei = FreierSpeicher(datei.Outdatei());
    if (frei - LaufendeGroesse() - groesse >= kPlatzReserve) return true;
    Piep();
    SchreibeZeile();
    SchreibeZeile("Zu wenig Speicherplatz auf Laufwerk " + Sichtbar(Laufwerk(datei.Outdatei())) + " (" +
                  GroesseAlsText(true, frei) + ")!");
    Schreibe("Soll die Bearbeitung trotzdem fortgesetzt werden, (J/N): ");
    if (FrageJN("jn", U'J', kEscape) == U'N') {
      Abbruch = true;
      return false;
    }
    FrageFortsetzen(nummer);
    return true;
  }

  bool StarteNaechsten() {
    const int32_t nummer = FNaechster + 1;
    TDatei& datei = FDateien.GetList(FNaechster);
    if (EinzelnerLauf()) {
      FCursor.Setze();
      Schreibe(Fortschritt(nummer, 0));
    } else {
      Zeige();
    }
    if (Abbruch) return false;
    const int64_t groesse = Dateigroesse(datei.Indatei());
    if (!PlatzReicht(datei, groesse, nummer)) return false;
    auto auftrag = std::make_unique<TAuftrag>(datei, FZiel, FEnde, groesse);
    auftrag->Starte(FNaht.Konvertiere);
    FAuftraege[FNaechster++] = std::move(auftrag);
    return true;
  }

  // Counts and logs the ended conversions that are next in file order.
  void MeldeFertige() {
    while (FGemeldet < FNaechster && !FAuftraege[FGemeldet]->Params.Laeuft) {
      std::unique_ptr<TAuftrag> auftrag = std::move(FAuftraege[FGemeldet]);
      if (auftrag->Worker.joinable()) auftrag->Worker.join();
      ++FGemeldet;
      if (EinzelnerLauf()) {
        FCursor.Setze();
        Schreibe(Fortschritt(FGemeldet, 100));
      }
      Zaehle(auftrag->Params);
    }
  }

  static void Zaehle(const TThreadParams& params) {
    if (!params.FehlenderOrdner.empty()) {
      ++AnzFehler;
      Piep();
      LogListe->push_back("Der Ordner \"" + Sichtbar(params.FehlenderOrdner) +
                          "\" konnte nicht angelegt werden!");
    } else if (params.AusgabeVergeben) {
      ++AnzFehler;
      Piep();
      LogListe->push_back("Die Datei \"" + Sichtbar(params.Indatei) +
                          "\" würde die Ausgabe einer anderen Datei ersetzen!");
    } else if (params.ExitCode != 0 || params.ErrorCode != 0) {
      ++AnzFehler;
      Piep();
      LogListe->push_back("Die Datei \"" + Sichtbar(params.Indatei) + "\" konnte nicht bearbeitet werden!");
    } else {
      ++AnzBearbeitet;
      if (!params.Hinweis.empty()) LogListe->push_back(params.Hinweis);
    }
  }

  // True when the user confirmed a cancel.
  bool FrageAbbruch() {
    if (!EscapeGedrueckt()) return false;
    SchreibeZeile();
    Schreibe("Soll die Bearbeitung wirklich abgebrochen werden, (J/N): ");
    if (FrageJN("jn", U'N', kEscape) == U'J') {
      Abbruch = true;
      return true;
    }
    FrageFortsetzen(0);
    return false;
  }

  // Every running encoder is asked to stop, and every worker waited for;
  // the stopped ones leave nothing and are not counted. What had completed
  // is counted and logged as in a run to the end, in file order.
  bool Stoppe() {
    for (int32_t i = FGemeldet; i < FNaechster; ++i) StoppeKonvertierung(FAuftraege[i]->Params);
    for (int32_t i = FGemeldet; i < FNaechster; ++i) {
      std::unique_ptr<TAuftrag> auftrag = std::move(FAuftraege[i]);
      if (auftrag->Worker.joinable()) auftrag->Worker.join();
      if (!auftrag->Params.StoppVerlangt) Zaehle(auftrag->Params);
    }
    return false;
  }

  TDateien& FDateien;
  const TCounterRec& FZiel;
  TCursor& FCursor;
  const TStapelNaht& FNaht;
  TEndeSignal FEnde;
  // Index = the record's; set from start to report.
  std::vector<std::unique_ptr<TAuftrag>> FAuftraege;
  int32_t FNaechster = 0;  // the next record to start
  int32_t FGemeldet = 0;   // the next record to count
};

}  // namespace

TThreadParams::TThreadParams(const TDatei& aDatei, const TCounterRec& aCounterRec,
                             TEndeSignal& aEnde)
    : Indatei(aDatei.Indatei()),
      Outdatei(aDatei.Outdatei()),
      Bitrate(aCounterRec.Bitrate),
      Samplerate(aCounterRec.Samplerate),
      Ende(&aEnde) {}

void Bearbeite(TDateien& dateien, const TCounterRec& ziel, const TStapelNaht& naht) {
  TCursor cursor;
  cursor.Merke();
  if (dateien.Count() == 0) {
    dateien.Clear();
    return;
  }
  // What a killed run left in the folders this group writes to.
  std::set<std::string> ordner;
  for (int32_t i = 0; i < dateien.Count(); ++i) ordner.insert(platform::ExtractFilePath(dateien.GetList(i).Outdatei()));
  for (const std::string& o : ordner) EntferneReste(o);
  // A terminating signal kills the encoders and removes their temporaries.
  platform::TSignalCleanup aufraeumen;
  TStapel stapel(dateien, ziel, cursor, naht);
  if (stapel.Lauf()) dateien.Clear();
}

void TDateien::StarteBearbeitung(const TCounterRec& counterRec) {
  Bearbeite(*this, counterRec, TStapelNaht());
}

}  // namespace sondrel

#include <cmath>
#include <system_error>
#include <thread>

#include "console/konsole.h"
#include "convert/groesse.h"
#include "convert/konvertierung.h"
#include "inventory/dateien.h"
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

int32_t AktuellesProzent(const TDateien& d) {
  // Duration first: the position is never published above it.
  const int32_t gesamt = d.FConvertProzentMaxDauer;
  const int32_t anteil = d.FConvertProzentAktDauer;
  return static_cast<int32_t>(std::nearbyint(Prozent(100, gesamt, anteil)));
}

void FrageFortsetzen(TDateien& d, TCursor& cursor, int32_t nummer) {
  SchreibeZeile();
  Schreibe(d.Statusmeldung());
  cursor.Merke();
  if (nummer > 0) Schreibe(Fortschritt(nummer, 0));
}

// Leaving the batch by an exception (a console write that failed) must not
// destroy a running worker nor the parameters it still writes into: the
// encoder is asked to stop (also one still being started, which looks at
// Abbruch) and the worker waited for.
struct TWorkerGuard {
  std::thread& Worker;
  ~TWorkerGuard() {
    if (!Worker.joinable()) return;
    Abbruch = true;
    StoppeKonvertierung();
    Worker.join();
  }
};

}  // namespace

TThreadParams::TThreadParams(const TDatei& aDatei, const TCounterRec& aCounterRec,
                             TKonvertierungsfortschritt& aDateien)
    : Dateien(&aDateien),
      Indatei(aDatei.Indatei()),
      Outdatei(aDatei.Outdatei()),
      Bitrate(aCounterRec.Bitrate),
      Samplerate(aCounterRec.Samplerate) {}

void TDateien::StarteBearbeitung(const TCounterRec& counterRec) {
  KonvertierungLaeuft = false;
  TCursor cursor;
  cursor.Merke();
  if (Count() == 0) {
    Clear();
    return;
  }
  for (int32_t i = 0; i < Count(); ++i) {
    const int32_t nummer = i + 1;
    TDatei& datei = GetList(i);
    cursor.Setze();
    Schreibe(Fortschritt(nummer, 0));
    if (Abbruch) return;

    const int64_t frei = FreierSpeicher(datei.Outdatei());
    const int64_t groesse = Dateigroesse(datei.Indatei());
    if (frei - groesse < kPlatzReserve) {
      Piep();
      SchreibeZeile();
      SchreibeZeile("Zu wenig Speicherplatz auf Laufwerk " + Laufwerk(datei.Outdatei()) + " (" +
                    GroesseAlsText(true, frei) + ")!");
      Schreibe("Soll die Bearbeitung trotzdem fortgesetzt werden, (J/N): ");
      if (FrageJN("jn", U'J', kEscape) == U'N') {
        Abbruch = true;
        return;
      }
      FrageFortsetzen(*this, cursor, nummer);
    }

    FConvertMaxDauer = 0;
    FConvertProzentMaxDauer = 0;
    FConvertProzentAktDauer = 0;
    TThreadParams params(datei, counterRec, *this);
    KonvertierungLaeuft = true;
    std::thread worker;
    TWorkerGuard guard{worker};
    try {
      worker = std::thread(KonvertierungsThread, std::ref(params));
    } catch (const std::system_error& e) {
      KonvertierungLaeuft = false;
      params.ErrorCode = e.code().value() != 0 ? e.code().value() : -1;
    }
    bool abgebrochen = false;
    while (worker.joinable() && KonvertierungLaeuft) {
      if (EscapeGedrueckt()) {
        SchreibeZeile();
        Schreibe("Soll die Bearbeitung wirklich abgebrochen werden, (J/N): ");
        if (FrageJN("jn", U'N', kEscape) == U'J') {
          Abbruch = true;
          StoppeKonvertierung();
          abgebrochen = true;
          break;
        }
        FrageFortsetzen(*this, cursor, 0);
      }
      cursor.Setze();
      Schreibe(Fortschritt(nummer, AktuellesProzent(*this)));
      WarteAufKonvertierung(kAnzeigeTaktMs);
    }
    // The worker writes into params and this inventory until it ends.
    if (worker.joinable()) worker.join();
    if (abgebrochen) return;

    cursor.Setze();
    Schreibe(Fortschritt(nummer, 100));
    if (!params.FehlenderOrdner.empty()) {
      ++AnzFehler;
      Piep();
      LogListe->push_back("Der Ordner \"" + params.FehlenderOrdner +
                          "\" konnte nicht angelegt werden!");
    } else if (params.ExitCode != 0 || params.ErrorCode != 0) {
      ++AnzFehler;
      Piep();
      LogListe->push_back("Die Datei \"" + params.Indatei + "\" konnte nicht bearbeitet werden!");
    } else {
      ++AnzBearbeitet;
    }
  }
  Clear();
}

}  // namespace sondrel

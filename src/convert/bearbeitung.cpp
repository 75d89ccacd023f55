#include "convert/bearbeitung.h"

#include "console/konsole.h"
#include "console/sichtbar.h"
#include "convert/fehler.h"
#include "convert/fortsetzen.h"
#include "convert/groesse.h"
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

using TArt = TKonvertierungsergebnis::TArt;

TKonvertierungsergebnis Fehlschlag(const char* grund, const std::string& zeile) {
  return {TArt::Fehlgeschlagen, grund, zeile};
}

// Counts and logs one conversion that ended, and tells what became of it.
TKonvertierungsergebnis Zaehle(const TThreadParams& params) {
  const std::string datei = "Die Datei \"" + Sichtbar(params.Indatei) + "\"";
  TKonvertierungsergebnis ergebnis;
  if (!params.FehlenderOrdner.empty()) {
    ergebnis = Fehlschlag("folder_not_created", "Der Ordner \"" + Sichtbar(params.FehlenderOrdner) +
                                                    "\" konnte nicht angelegt werden!");
  } else if (params.ImInordner) {
    ergebnis = Fehlschlag("into_input_tree", datei + " würde in den Inordner geschrieben werden!");
  } else if (params.AusgabeVergeben) {
    ergebnis =
        Fehlschlag("output_taken", datei + " würde die Ausgabe einer anderen Datei ersetzen!");
  } else if (params.ExitCode != 0 || params.ErrorCode != 0) {
    ergebnis = Fehlschlag(params.ExitCode == -1 ? "input_missing" : "conversion_failed",
                          datei + " konnte nicht bearbeitet werden!");
  } else {
    ++AnzBearbeitet;
    ergebnis.Art = params.Behalten ? TArt::Behalten : TArt::Konvertiert;
    if (!params.Hinweis.empty()) {
      LogListe->push_back(params.Hinweis);
      ergebnis.Grund = "tags_incomplete";
      ergebnis.Zeile = params.Hinweis;
    }
    return ergebnis;
  }
  VerbucheFehler(ergebnis.Zeile);
  return ergebnis;
}

// The batch over one group. Its figure is the number of the group's first
// file that is not finished and that file's own progress; with one
// conversion at a time that is the file being converted.
class TStapel {
 public:
  TStapel(TWarteschlange& schlange, int32_t erster, int32_t anzahl,
          const std::string& statusmeldung, const TStapelNaht& naht)
      : FSchlange(schlange),
        FErster(erster),
        FAnzahl(anzahl),
        FStatusmeldung(statusmeldung),
        FNaht(naht) {
    FCursor.Merke();
  }

  // False when the run was cancelled. Every pass takes in the ended
  // conversions before it decides anything, and waits on the signal that
  // each worker gives at its end: a worker that ends at any point of a pass
  // ends the wait of that same pass.
  bool Lauf() {
    for (;;) {
      FSchlange.Ernte();
      MeldeFertige();
      if (FGemeldet == FAnzahl) return true;
      while (FSchlange.HatPlatz())
        if (!StarteNaechsten()) return Stoppe();
      if (FNaht.NachErnte) FNaht.NachErnte();
      if (FrageAbbruch()) return Stoppe();
      Zeige();
      FSchlange.ZeigeGesamtstand();
      FSchlange.Warte(kAnzeigeTaktMs);
    }
  }

 private:
  void Zeige() const {
    FCursor.Setze();
    Schreibe(Fortschritt(FGemeldet + 1, FSchlange.Prozentsatz(FErster + FGemeldet)));
  }

  // After a question: the status line again, and (with `figur`) the figure.
  void FrageFortsetzen(bool figur) {
    SchreibeZeile();
    Schreibe(FStatusmeldung);
    FCursor.Merke();
    if (figur) Zeige();
  }

  // False when the user chose to stop for want of space. Every conversion
  // running, whatever its group, holds its input's size back.
  bool PlatzReicht(const TAuftrag& auftrag, int64_t groesse) {
    const int64_t frei = FreierSpeicher(auftrag.Outdatei);
    if (frei - FSchlange.LaufendeGroesse() - groesse >= kPlatzReserve) return true;
    Piep();
    SchreibeZeile();
    SchreibeZeile("Zu wenig Speicherplatz auf Laufwerk " + Sichtbar(Laufwerk(auftrag.Outdatei)) +
                  " (" + GroesseAlsText(true, frei) + ")!");
    Schreibe("Soll die Bearbeitung trotzdem fortgesetzt werden, (J/N): ");
    if (FrageJN("jn", U'J', kEscape) == U'N') {
      Abbruch = true;
      return false;
    }
    FrageFortsetzen(true);
    return true;
  }

  // Starts the queue's next conversion, which may belong to a later group.
  bool StarteNaechsten() {
    const TAuftrag& auftrag = FSchlange.Auftrag(FSchlange.Naechster());
    Zeige();
    if (Abbruch) return false;
    const int64_t groesse = Dateigroesse(auftrag.Indatei);
    // An output an earlier run completed needs no room; it is likely kept.
    const bool vorhanden = Fortsetzen && AusgabeVermutlichFertig(auftrag.Indatei, auftrag.Outdatei);
    if (!vorhanden && !PlatzReicht(auftrag, groesse)) return false;
    FSchlange.StarteNaechsten(vorhanden ? 0 : groesse);
    return true;
  }

  // Counts and logs the group's ended conversions that are next in file order.
  void MeldeFertige() {
    while (FGemeldet < FAnzahl &&
           FSchlange.Stand(FErster + FGemeldet) == TWarteschlange::TStand::Fertig) {
      const int32_t i = FErster + FGemeldet++;
      FCursor.Setze();
      Schreibe(Fortschritt(FGemeldet, 100));
      FSchlange.Verbucht(i, Zaehle(FSchlange.Ergebnis(i)));
      FSchlange.Gemeldet(i);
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
    FrageFortsetzen(false);
    return false;
  }

  bool Stoppe() {
    FSchlange.StoppeAlle();
    MeldeErledigte(FSchlange, FErster + FGemeldet, FAnzahl - FGemeldet);
    return false;
  }

  TWarteschlange& FSchlange;
  const int32_t FErster;
  const int32_t FAnzahl;
  const std::string& FStatusmeldung;
  const TStapelNaht& FNaht;
  TCursor FCursor;
  int32_t FGemeldet = 0;  // the group's conversions counted, in file order
};

}  // namespace

bool StarteBearbeitung(TWarteschlange& schlange, int32_t erster, int32_t anzahl,
                       const std::string& statusmeldung, const TStapelNaht& naht) {
  if (anzahl <= 0) return true;
  TStapel stapel(schlange, erster, anzahl, statusmeldung, naht);
  return stapel.Lauf();
}

void MeldeErledigte(TWarteschlange& schlange, int32_t erster, int32_t anzahl) {
  for (int32_t i = erster; i < erster + anzahl; ++i) {
    if (schlange.Stand(i) != TWarteschlange::TStand::Fertig) continue;
    if (!schlange.Gestoppt(i)) schlange.Verbucht(i, Zaehle(schlange.Ergebnis(i)));
    schlange.Gemeldet(i);
  }
}

}  // namespace sondrel

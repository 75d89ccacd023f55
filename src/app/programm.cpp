#include "app/programm.h"

#include <chrono>
#include <exception>
#include <typeinfo>

#include "app/bericht.h"
#include "app/hilfe.h"
#include "app/logdatei.h"
#include "app/parameter.h"
#include "console/konsole.h"
#include "console/sichtbar.h"
#include "convert/ausgabeordner.h"
#include "inventory/ausfuehrung.h"
#include "inventory/dateien.h"
#include "inventory/durchsuche.h"
#include "inventory/vorschau.h"
#include "platform/conventions.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/places.h"
#include "platform/signal_cleanup.h"
#include "platform/type_name.h"
#include "platform/unicode.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

constexpr char kJahr[] = "2020";
// The project version of the build (CMakeLists.txt).
constexpr char kVersion[] = "V" SONDREL_VERSION;
constexpr char kAbbruchMeldung[] = "Es wurde durch den Benutzer abgebrochen!";

constexpr char kVersionSchalter[] = "--version";

// Since the program started, for the report.
double Sekunden(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// How the run ended by what it counted.
TLaufende EndeDesLaufs() {
  if (Abbruch) return TLaufende::Abgebrochen;
  return AnzFehler > 0 ? TLaufende::Fehler : TLaufende::Erfolgreich;
}

// Saves the report when one is asked for; a report that cannot be saved is
// a failure the exit status tells.
TLaufende MitBericht(TLaufende ende, std::chrono::steady_clock::time_point start, const TPlan* plan,
                     bool vorschau = false, std::vector<bool> behalten = {}) {
  if (Berichtsdatei.empty()) return ende;
  TBerichtsinhalt inhalt;
  inhalt.Plan = plan;
  inhalt.Vorschau = vorschau;
  inhalt.Behalten = std::move(behalten);
  inhalt.Ende = ende;
  inhalt.Sekunden = Sekunden(start);
  if (SpeichereBericht(std::move(inhalt)) || ende != TLaufende::Erfolgreich) return ende;
  return TLaufende::Fehler;
}

// Releases the log list and the inventory however the run sequence is left.
struct TLaufAufraeumer {
  ~TLaufAufraeumer() {
    Dateien.reset();
    LogListe.reset();
  }
};

// Beside the program file, as a portable set-up has it; an installed program
// lies in a folder its users cannot write to, so their log goes where their
// programs keep state.
std::string VorgabeLogdatei(const std::string& programm) {
  const std::string beimProgramm = platform::ChangeFileExt(programm, kLogEndung);
  if (platform::FolderWritable(platform::ExtractFilePath(programm))) return beimProgramm;
  const std::string zustand = platform::UserStateFolder();
  if (zustand.empty()) return beimProgramm;
  const std::string name = platform::ExtractFileName(programm);
  return zustand + platform::ChangeFileExt(name, "") + platform::kPathDelimiter +
         platform::ExtractFileName(beimProgramm);
}

bool FrageJa(const std::string& frage) {
  Schreibe(frage);
  char32_t antwort = FrageJN("jn", U'j', kEscape);
  SchreibeZeile();
  return antwort == U'J';
}

// The program's name as the window title begins with it: "sondrel".
std::string TitelName() { return platform::ChangeFileExt(ProgrammName(), ""); }

void ZeigeSumme() {
  if (Abbruch) SchreibeZeile(kAbbruchMeldung);
  SchreibeZeile("Gefunden: " + std::to_string(AnzGefunden) + " | Bearbeitet: " +
                std::to_string(AnzBearbeitet) + " | Fehler: " + std::to_string(AnzFehler));
}

// The walk's plan, each entry kept when a report is asked for. False when
// the folders the walk took refuse the places of the run.
bool Plane(TPlan& plan) {
  if (!Berichtsdatei.empty()) plan.MerkeEintraege();
  DurchsucheOrdner(Inordner, plan);
  return Abbruch || OrteNachDerSucheErlaubt();
}

// The plan only: no output folder, no log, no conversion; the report, when
// one is asked for, is the plan.
TLaufende ZeigeVorschau(std::chrono::steady_clock::time_point start) {
  SchreibeZeile("Vorschau: Es wird nichts konvertiert und nichts angelegt.");
  SchreibeZeile();
  Dateien = std::make_unique<TDateien>();
  auto anzeige = std::make_unique<TLaufanzeige>(TitelName());
  TPlan plan(anzeige.get());
  if (!Plane(plan)) return TLaufende::Abgelehnt;
  std::vector<bool> behalten = ZeigePlan(plan);
  // The old title again before the summary.
  anzeige.reset();
  const TLaufende ende = MitBericht(EndeDesLaufs(), start, &plan, true, std::move(behalten));
  ZeigeSumme();
  return ende;
}

void Melde(const std::string& klasse, const std::string& meldung) {
  // The console may be what failed; the report then stays unseen.
  try {
    Piep();
    SchreibeZeile();
    SchreibeZeile(klasse + ": " + Sichtbar(meldung));
  } catch (...) {
  }
}

}  // namespace

void MeldeAusnahme(const std::exception& e) { Melde(platform::ClassName(typeid(e)), e.what()); }

void ZeigeBanner(const std::string& jahr, const std::string& version) {
  SchreibeZeile(ProgrammName() + " " + version + " (" + platform::kPlatformName + ")");
  SchreibeZeile("Sondrel-Projekt, Werkstatt für Hörbücher und Hörspiele, " + jahr);
  SchreibeZeile("    sondrel@example.org | https://sondrel.example.org");
}

void SetzeVorgaben() {
  AnzGefunden = 0;
  AnzBearbeitet = 0;
  AnzFehler = 0;
  Abbruch = false;
  const std::string programm = platform::ProgramPath();
  Konvertierungsprogramm = platform::ExtractFilePath(programm) + platform::kEncoderFileName;
  Inordner.clear();
  Outordner.clear();
  Logdatei = VorgabeLogdatei(programm);
  Ordnerebene = kOrdnerebeneVorgabe;
  Gleichzeitig = GleichzeitigVorgabe();
  Vorschau = false;
  Fortsetzen = false;
  Berichtsdatei.clear();
  Exitstatus = false;
  Stoppfrist = platform::MillisecondsFromEnvironment("SONDREL_STOPPFRIST_MS", kStoppfristVorgabe);
  SchreibeZeile();
  ZeigeBanner(kJahr, kVersion);
  SchreibeZeile();
}

void ZeigeEinstellungen() {
  SchreibeZeile("Inordner: \"" + Sichtbar(Inordner) + "\"");
  SchreibeZeile("Outordner: \"" + Sichtbar(Outordner) + "\"");
  SchreibeZeile("Logdatei: \"" + Sichtbar(Logdatei) + "\"");
  SchreibeZeile("Ordnerebene: " + std::to_string(Ordnerebene));
  SchreibeZeile("Gleichzeitig: " + std::to_string(Gleichzeitig));
  SchreibeZeile();
}

TLaufende Hauptablauf(std::chrono::steady_clock::time_point start) {
  ZeigeEinstellungen();
  TLaufAufraeumer aufraeumer;
  BeginneLauf();
  if (Vorschau) return ZeigeVorschau(start);
  // A terminating signal kills the encoders and removes their temporaries
  // and the output folders the run made that are empty by then; the run's
  // end removes those as well.
  platform::TSignalCleanup signale;
  TAusgabeordnerAufraeumer ordner;
  if (!platform::FolderExists(Outordner)) {
    // A report whose folder would be the output folder is left out then.
    const bool berichtMoeglich = platform::FolderExists(
        platform::ExtractFilePath(platform::ResolvedFilePath(platform::FullPath(Berichtsdatei))));
    if (!FrageJa("Soll der Outordner \"" + Sichtbar(Outordner) + "\" angelegt werden, (J/N)? ")) {
      Abbruch = true;
      return berichtMoeglich ? MitBericht(TLaufende::Abgebrochen, start, nullptr)
                             : TLaufende::Abgebrochen;
    }
    if (!platform::ForceDirectories(Outordner)) {
      Piep();
      SchreibeZeile("Der Outordner konnte nicht angelegt werden!");
      return berichtMoeglich ? MitBericht(TLaufende::Abgelehnt, start, nullptr)
                             : TLaufende::Abgelehnt;
    }
  }
  Dateien = std::make_unique<TDateien>();
  auto anzeige = std::make_unique<TLaufanzeige>(TitelName());
  TPlan plan(anzeige.get());
  if (!Plane(plan)) return TLaufende::Abgelehnt;
  FuehrePlanAus(plan, anzeige.get());
  // The title is the old one again before the summary and the questions.
  anzeige.reset();
  if (Abbruch) LogListe->push_back(kAbbruchMeldung);
  // A log this run could not save is not offered: an old one would show
  // another run's lines.
  const bool gespeichert = SpeichereLogdatei();
  const TLaufende ende = MitBericht(EndeDesLaufs(), start, &plan);
  ZeigeSumme();
  if (gespeichert && !LogListe->empty() && platform::FileExists(Logdatei)) {
    if (FrageJa("Soll die Logdatei geöffnet werden, (J/N)? ")) OeffneInEditor(Logdatei);
  }
  return ende;
}

bool VersionVerlangt(const std::vector<std::string>& argumente) {
  for (const std::string& a : argumente)
    if (platform::TrimControl(a) == kVersionSchalter) return true;
  return false;
}

void ZeigeVersion() {
  SchreibeZeile(TitelName() + " " + SONDREL_VERSION);
  SchreibeZeile("Es werden von MP3-Dateien Bit- und Samplerate angeglichen.");
}

int Programm(const std::vector<std::string>& argumente) {
  const auto start = std::chrono::steady_clock::now();
  TLaufende ende = TLaufende::Abgelehnt;
  try {
    if (VersionVerlangt(argumente)) {
      ZeigeVersion();
      return 0;
    }
    SetzeVorgaben();
    bool nurHilfe = false;
    if (WerteParameterAus(argumente, &nurHilfe))
      ende = Hauptablauf(start);
    else if (nurHilfe)
      ende = TLaufende::Erfolgreich;
  } catch (const std::exception& e) {
    MeldeAusnahme(e);
    ende = TLaufende::Fehler;
  } catch (...) {
    Melde("Exception", "Unbekannter Fehler");
    ende = TLaufende::Fehler;
  }
  return Exitstatus ? static_cast<int>(ende) : 0;
}

}  // namespace sondrel

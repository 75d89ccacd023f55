/*
 * Builds the whole usage text in memory, then hands it entry by entry to the pager. Syntax and
 * example lines take the switch character and the example folders from the platform's constants,
 * and the default log name and job count from the run state. The command-line evaluation shows
 * this text both when help is asked for and, after a beep, ahead of its message about a wrong
 * switch.
 */
#include "app/hilfe.h"

#include <cstdint>

#include "console/konsole.h"
#include "console/sichtbar.h"
#include "platform/conventions.h"
#include "platform/paths.h"
#include "platform/places.h"
#include "platform/unicode.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

// Lines the banner leaves on the screen before the help starts.
constexpr int32_t kZeilenVorDerHilfe = 4;

}  // namespace

// Taken from the running program's path, so a renamed program shows its present name in the syntax
// line and the examples.
std::string ProgrammName() { return platform::ExtractFileName(platform::ProgramPath()); }

void ZeigeHilfe(bool piep) {
  int32_t zeilen = kZeilenVorDerHilfe;
  if (piep) Piep();
  const std::string name = ProgrammName();
  const std::string s(1, platform::kSwitchChar);
  const auto beispiel = [&](int n) {
    return name + " " + platform::kHelpExampleFolders[n][0] + " " +
           platform::kHelpExampleFolders[n][1];
  };
  // Every line fits an 80-column console: the syntax goes on below its
  // folders.
  const std::string syntax = "Syntax: " + name + " ";
  // An entry may hold two screen lines, joined by CR LF. The second syntax line is indented by the
  // characters of `syntax`, not its bytes, so that an umlaut in the program's name does not shift
  // it: "Syntax: sondrel " gives 16 spaces.
  const std::string texte[] = {
      "Es werden von MP3-Dateien Bit- und Samplerate angeglichen.",
      "",
      syntax + "<Inordner> <Outordner> [" + s + "E:Logdatei] [" + s + "O:n] [" + s + "J:n]\r\n" +
          std::string(platform::Utf8ToUtf32(syntax).size(), ' ') + "[" + s + "V] [" + s + "F] [" +
          s + "R:Datei] [" + s + "X] [" + s + "?|" + s + "H] [--version]",
      "",
      "Inordner    =  Ordner der zu checkenden Mp3-Dateien.",
      "Outordner   =  Neuer Ordner der geänderten MP3-Dateien.",
      s + "E          =  Dateiname der Logdatei (Standard=\"" +
          Sichtbar(platform::ExtractFileName(Logdatei)) +
          "\" im\r\n               Programmordner).",
      s + "O:n        =  Ab welcher Ordnerebene gecheckt werden soll (n=1-3; Standard=2).",
      s + "J:n        =  Anzahl gleichzeitiger Konvertierungen (n=1-64; Standard=" +
          std::to_string(GleichzeitigVorgabe()) + ").",
      s + "V          =  Zeigt nur, was bearbeitet würde; nichts wird angelegt.",
      s + "F          =  Setzt einen abgebrochenen Lauf fort: Fertiges wird behalten.",
      s + "R:Datei    =  Bericht über jede Datei als JSON Lines (für Skripte).",
      s + "X          =  Exit-Status: 0 OK, 1 Fehler, 2 abgelehnt, 3 abgebrochen.",
      "--version   =  Zeigt die Version.",
      s + "? oder " + s + "H  =  Zeigt diese Hilfe.",
      "",
      "Beispiel1: " + beispiel(0) + " " + s + "E:Log.txt " + s + "O:1",
      "Beispiel2: " + beispiel(1),
      "Beispiel3: " + beispiel(2) + " " + s + "O:3",
      "",
  };
  // One count runs through all entries and starts with the banner's lines.
  for (const std::string& text : texte) SchreibeSeitenweise(text, zeilen);
}

}  // namespace sondrel

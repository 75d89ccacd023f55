#include "app/hilfe.h"

#include <cstdint>

#include "console/konsole.h"
#include "platform/files.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

// Lines the banner leaves on the screen before the help starts.
constexpr int32_t kZeilenVorDerHilfe = 4;

}  // namespace

std::string ProgrammName() { return platform::ExtractFileName(platform::ProgramPath()); }

void ZeigeHilfe(bool piep) {
  int32_t zeilen = kZeilenVorDerHilfe;
  if (piep) Piep();
  const std::string name = ProgrammName();
  const std::string texte[] = {
      "Es werden von MP3-Dateien Bit- und Samplerate angeglichen.",
      "",
      "Syntax: " + name + " <Inordner> <Outordner> [-E:Logdatei] [-O:n] [-J:n] [-?|-H]",
      "",
      "Inordner    =  Ordner der zu checkenden Mp3-Dateien.",
      "Outordner   =  Neuer Ordner der geänderten MP3-Dateien.",
      "-E          =  Dateiname der Logdatei (Standard=\"" + platform::ExtractFileName(Logdatei) +
          "\" im\r\n               Programmordner).",
      "-O:n        =  Ab welcher Ordnerebene gecheckt werden soll (n=1-3; Standard=2).",
      "-J:n        =  Wie viele Dateien gleichzeitig konvertiert werden (n=1-64; Standard=" +
          std::to_string(GleichzeitigVorgabe()) + ").",
      "-? oder -H  =  Zeigt diese Hilfe.",
      "",
      "Beispiel1: " + name + " /musik/Hörspiele/ /sicherung/HörspieleNeu/ -E:Log.txt -O:1",
      "Beispiel2: " + name + " /musik/Hörserien/ /sicherung/HörserienNeu/",
      "Beispiel3: " + name + " /musik/Hörbücher/ /sicherung/HörbücherNeu/ -O:3",
      "",
  };
  for (const std::string& text : texte) SchreibeSeitenweise(text, zeilen);
}

}  // namespace sondrel

#include "app/logdatei.h"

#include <cstdlib>
#include <vector>

#include "console/konsole.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/stream.h"
#include "platform/terminal.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

// Editors tried when neither VISUAL nor EDITOR names one.
const char* const kTerminalEditoren[] = {"sensible-editor", "nano", "vi"};

std::string Umgebung(const char* name) {
  const char* wert = std::getenv(name);
  return wert == nullptr ? std::string() : std::string(wert);
}

bool Grafisch() { return !Umgebung("DISPLAY").empty() || !Umgebung("WAYLAND_DISPLAY").empty(); }

// The folder of a log kept among the user's state may not be there yet.
void LegeZustandsordnerAn(const std::string& datei) {
  const std::string zustand = platform::UserStateFolder();
  const std::string ordner = platform::ExtractFilePath(datei);
  if (!zustand.empty() && ordner.compare(0, zustand.size(), zustand) == 0 &&
      !platform::FolderExists(ordner))
    platform::ForceDirectories(ordner);
}

bool SchreibeLog(const std::string& datei, const std::vector<std::string>& zeilen) {
  try {
    platform::TFileStream datenstrom(datei, platform::TFileMode::fmCreate);
    std::string inhalt;
    for (const std::string& zeile : zeilen) inhalt += zeile + kZeilenende;
    datenstrom.WriteBuffer(inhalt.data(), inhalt.size());
    return true;
  } catch (const platform::EStreamError&) {
    return false;
  }
}

// A user's VISUAL or EDITOR may carry options of its own, so the shell reads
// it; the file always arrives as the one argument "$1", never as command text.
bool StarteEditorVariable(const std::string& befehl, const std::string& datei) {
  if (befehl.empty()) return false;
  return platform::RunAndWait({"/bin/sh", "-c", befehl + " \"$1\"", "sh", datei}) != -1;
}

void StarteTerminalEditor(const std::string& datei) {
  // A terminal editor needs the terminal: without one it would only write
  // its screen into the redirected output or wait on a pipe.
  if (!platform::StdinIsTerminal() || !platform::StdoutIsTerminal()) return;
  platform::TTerminalPause pause;
  if (StarteEditorVariable(Umgebung("VISUAL"), datei)) return;
  if (StarteEditorVariable(Umgebung("EDITOR"), datei)) return;
  for (const char* editor : kTerminalEditoren) {
    std::string pfad = platform::FindInPath(editor);
    if (!pfad.empty() && platform::RunAndWait({pfad, datei}) != -1) return;
  }
}

}  // namespace

void SpeichereLogdatei() {
  SchreibeZeile();
  if (platform::FileExists(Logdatei)) platform::MakeWritable(Logdatei);
  if (!LogListe || LogListe->empty()) {
    if (platform::FileExists(Logdatei)) platform::DeleteFileAt(Logdatei);
    SchreibeZeile("Alles OK!");
    return;
  }
  Schreibe("Speichere Logdatei \"" + Logdatei + "\"...");
  LegeZustandsordnerAn(Logdatei);
  if (SchreibeLog(Logdatei, *LogListe)) {
    SchreibeZeile("OK.");
  } else {
    Piep();
    SchreibeZeile("Fehler!");
  }
}

bool OeffneInEditor(const std::string& datei) {
  if (!platform::FileExists(datei)) return false;
  // Absolute, so that a name beginning with '-' is never taken for an option.
  std::string pfad = platform::FullPath(datei);
  if (pfad.empty()) pfad = datei[0] == '-' ? "./" + datei : datei;
  std::string xdgOpen = Grafisch() ? platform::FindInPath("xdg-open") : std::string();
  if (!xdgOpen.empty()) {
    platform::StartDetached({xdgOpen, pfad});
    return true;
  }
  StarteTerminalEditor(pfad);
  return true;
}

}  // namespace sondrel

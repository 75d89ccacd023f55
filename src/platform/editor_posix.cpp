#include <cstdlib>
#include <vector>

#include "platform/editor.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace platform {
namespace {

// Editors tried when neither VISUAL nor EDITOR names one.
const char* const kTerminalEditoren[] = {"sensible-editor", "nano", "vi"};

std::string Umgebung(const char* name) {
  const char* wert = std::getenv(name);
  return wert == nullptr ? std::string() : std::string(wert);
}

bool Grafisch() { return !Umgebung("DISPLAY").empty() || !Umgebung("WAYLAND_DISPLAY").empty(); }

// A user's VISUAL or EDITOR may carry options of its own, so the shell reads
// it; the file always arrives as the one argument "$1", never as command text.
bool StarteEditorVariable(const std::string& befehl, const std::string& datei) {
  if (befehl.empty()) return false;
  return RunAndWait({"/bin/sh", "-c", befehl + " \"$1\"", "sh", datei}) != -1;
}

void StarteTerminalEditor(const std::string& datei) {
  // A terminal editor needs the terminal: without one it would only write
  // its screen into the redirected output or wait on a pipe.
  if (!StdinIsTerminal() || !StdoutIsTerminal()) return;
  TTerminalPause pause;
  if (StarteEditorVariable(Umgebung("VISUAL"), datei)) return;
  if (StarteEditorVariable(Umgebung("EDITOR"), datei)) return;
  for (const char* editor : kTerminalEditoren) {
    std::string pfad = FindInPath(editor);
    if (!pfad.empty() && RunAndWait({pfad, datei}) != -1) return;
  }
}

}  // namespace

bool OpenInEditor(const std::string& datei) {
  if (!FileExists(datei)) return false;
  // Absolute, so that a name beginning with '-' is never taken for an option.
  std::string pfad = FullPath(datei);
  if (pfad.empty()) pfad = datei[0] == '-' ? "./" + datei : datei;
  std::string xdgOpen = Grafisch() ? FindInPath("xdg-open") : std::string();
  if (!xdgOpen.empty()) {
    StartDetached({xdgOpen, pfad});
    return true;
  }
  StarteTerminalEditor(pfad);
  return true;
}

}  // namespace platform

#include <cstdlib>
#include <vector>

#include "platform/editor.h"
#include "platform/files.h"
#include "platform/launch.h"
#include "platform/paths.h"
#include "platform/terminal.h"

namespace platform {
namespace {

// Editors tried when neither VISUAL nor EDITOR names one.
const char* const kTerminalEditors[] = {"sensible-editor", "nano", "vi"};

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool Graphical() {
  return !Environment("DISPLAY").empty() || !Environment("WAYLAND_DISPLAY").empty();
}

// A user's VISUAL or EDITOR may carry options of its own, so the shell reads
// it; the file always arrives as the one argument "$1", never as command text.
bool RunEditorVariable(const std::string& command, const std::string& file) {
  if (command.empty()) return false;
  return RunAndWait({"/bin/sh", "-c", command + " \"$1\"", "sh", file}) != -1;
}

void RunTerminalEditor(const std::string& file) {
  // A terminal editor needs the terminal: without one it would only write
  // its screen into the redirected output or wait on a pipe.
  if (!StdinIsTerminal() || !StdoutIsTerminal()) return;
  TTerminalPause pause;
  if (RunEditorVariable(Environment("VISUAL"), file)) return;
  if (RunEditorVariable(Environment("EDITOR"), file)) return;
  for (const char* editor : kTerminalEditors) {
    std::string path = FindInPath(editor);
    if (!path.empty() && RunAndWait({path, file}) != -1) return;
  }
}

}  // namespace

bool OpenInEditor(const std::string& file) {
  if (!FileExists(file)) return false;
  // Absolute, so that a name beginning with '-' is never taken for an option.
  std::string path = FullPath(file);
  if (path.empty()) path = file[0] == '-' ? "./" + file : file;
  std::string xdgOpen = Graphical() ? FindInPath("xdg-open") : std::string();
  if (!xdgOpen.empty()) {
    StartDetached({xdgOpen, path});
    return true;
  }
  RunTerminalEditor(path);
  return true;
}

}  // namespace platform

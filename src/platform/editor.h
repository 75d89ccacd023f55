// Showing a text file (the log) to the user in the editor the platform's
// users expect.
#pragma once

#include <string>

namespace platform {

// The whole step: on Windows an open editor window showing a file of this
// name, else the chosen editor, not waited for; elsewhere the desktop's
// opener, or a terminal editor on the terminal, waited for. False only when
// the file does not exist.
bool OpenInEditor(const std::string& file);

#ifdef _WIN32
// What would be started for a file: `Program` with `Parameters` (one text,
// quoted where it holds a blank); an empty `Program` means the program the
// system associates with the file's type, started on the file itself.
struct TEditorCall {
  std::string Program;
  std::string Parameters;
};

// Where the editors are looked for; read from the system by ChooseEditor.
struct TEditorPlaces {
  std::string SystemRoot;       // %SystemRoot%
  std::string ProgramFiles;     // %ProgramFiles%
  std::string PathVariable;     // %path%
  std::string ProgramFilesDir;  // the registered program folder, or ""
};

TEditorCall ChooseEditor(const std::string& file);
TEditorCall ChooseEditorIn(const std::string& file, const TEditorPlaces& places);

// Brings an editor window that already shows a file of this name to the
// front; false when there is none.
bool ShowInOpenEditor(const std::string& file);

#endif

}  // namespace platform

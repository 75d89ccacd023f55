// The log file at the end of a run, and showing it in an editor.
#pragma once

#include <string>

namespace sondrel {

// The extension a log file name gets when it has none, and the default log
// beside the program.
constexpr char kLogEndung[] = ".log";

// Writes LogListe to Logdatei (one line each, CR LF, no byte-order mark), or
// deletes an old log when there is nothing to report.
void SpeichereLogdatei();

// Shows `datei`: with a graphical session through xdg-open, not waited for;
// otherwise in the user's terminal editor, waited for. False when there is no
// such file.
bool OeffneInEditor(const std::string& datei);

}  // namespace sondrel

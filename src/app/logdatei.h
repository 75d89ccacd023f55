// The log file at the end of a run, and showing it in an editor.
#pragma once

#include <string>

namespace sondrel {

// The extension a log file name gets when it has none, and the default log
// beside the program.
constexpr char kLogEndung[] = ".log";

// Writes LogListe to Logdatei (one line each, CR LF, no byte-order mark),
// whole or not at all, or deletes an old log when there is nothing to
// report. True when this run's log is there: saved, or nothing to save.
bool SpeichereLogdatei();

// Why no log could be saved at Logdatei at all, as the message to show; ""
// when one can: it names a folder, its folder does not exist (and is
// neither the output folder, made before the walk, nor one among the
// user's state, made when needed), or its folder takes no new file and
// there is no log there to write over.
std::string LogdateiUnmoeglich();

// The same for another file the run writes beside its outputs (`name`:
// "Berichtsdatei"), which it puts in place by a new name: its folder must
// take a new file also when there is one at `datei` already, and only the
// output folder may be missing before the run (not before a preview, which
// makes none).
std::string OrtUnmoeglich(const std::string& datei, const std::string& name);

// Shows `datei`: with a graphical session through xdg-open, not waited for;
// otherwise in the user's terminal editor, waited for. False when there is no
// such file.
bool OeffneInEditor(const std::string& datei);

}  // namespace sondrel

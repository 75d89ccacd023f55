// The lines a group is told by, the same on the screen of a run and in the
// preview.
#pragma once

#include <string>

#include "inventory/plan.h"

namespace sondrel {

// "Suche MP3-Dateien in "<folder>"..." for a group; "" for what the walk
// logged behind the last group, which has no folder of its own.
std::string Suchzeile(const TPlanGruppe& gruppe);

// The closing line of a group that converts nothing ("Keine MP3-Dateien
// gefunden!", "Alle MP3-Dateien sind OK!"); "" for any other.
std::string Schlusszeile(const TPlanGruppe& gruppe);

}  // namespace sondrel

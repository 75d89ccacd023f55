// What the log (and the report) may never be saved over: a file of the
// input tree (under any name), an MP3 file, or a place among the outputs
// that an MP3 file takes.
#pragma once

#include <string>

namespace sondrel {

// True when `pfad` (a folder path ending in a delimiter) lies in `ordner`:
// by its path, with links resolved, or because `ordner` is, by identity, the
// nearest existing folder of `pfad` or one of its parents (a case-blind file
// system, a bind mount). An empty `ordner` holds nothing.
bool LiegtIn(const std::string& pfad, const std::string& ordner);

// Why a file the run writes beside its outputs may not be saved at `datei`,
// as the message to show (`name` is what it is: "Logdatei",
// "Berichtsdatei"); "" when it may. Reads Inordner and Outordner of the run
// state.
std::string OrtVerbot(const std::string& datei, const std::string& name);

// OrtVerbot of Logdatei.
std::string LogdateiVerbot();

}  // namespace sondrel

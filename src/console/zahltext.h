// Numbers as the program's German texts write them.
#pragma once

#include <cstdint>
#include <string>

namespace sondrel {

// 1234567 -> "1.234.567"
std::string MitTausenderpunkten(int64_t wert);

// A count of files: "1 Datei", "0 Dateien", "1.234 Dateien".
std::string Dateianzahl(int64_t anzahl);

// A time span: "45 s" under a minute, from there on rounded to the nearest
// minute, "12 min", "1 h" or "1 h 12 min"; "0 s" for none (and for no number).
std::string DauerAlsText(double sekunden);

}  // namespace sondrel

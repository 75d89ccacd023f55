// The text of the window title that shows how far the whole run is, with
// its German number and time forms: "sondrel – 1.234/5.678 – 37 % – noch
// 1 h 12 min". Pure functions; the platform's TRunProgress puts the text
// where the terminal or console keeps it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sondrel {

// The share of the playing time converted, in whole percent, rounded down
// (100 only once everything is converted), 0..100; 100 when there is
// nothing to convert.
int SpielzeitProzent(double fertigSekunden, double gesamtSekunden);

// The time left: "noch 45 s" (in steps of 5 s, rounded up) under a minute,
// "noch 12 min" under an hour, "noch 1 h 12 min" or "noch 3 h" beyond,
// minutes rounded to the nearest.
std::string RestzeitText(double sekunden);

// "<programm> – <fertig>/<gesamt> – <prozent> % – noch …"; the time left is
// left out while there is no estimate (nullopt) and once nothing is left.
std::string FensterTitel(const std::string& programm, int64_t dateienFertig, int64_t dateienGesamt,
                         int prozent, std::optional<double> restSekunden);

}  // namespace sondrel

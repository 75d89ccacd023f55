// The text of the window title that shows how far the whole run is, with
// its German number and time forms: "sondrel – 1.234/5.678 – 37 % – noch
// 1 h 12 min", and while the walk plans the files found. Pure functions; the platform's
// TRunProgress puts the text where the terminal or console keeps it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sondrel {

// How far the run is, in whole percent, rounded down, 0..100: the share of
// the playing time converted, or of the files done when the files to
// convert tell no playing time (it is counted in whole seconds, and a file
// shorter than a second may have none). 100 only once every file is done,
// and when there is nothing to convert.
int LaufProzent(int64_t dateienFertig, int64_t dateienGesamt, double fertigSekunden,
                double gesamtSekunden);

// The time left: "noch 45 s" (in steps of 5 s, rounded up) under a minute,
// "noch 12 min" under an hour, "noch 1 h 12 min" or "noch 3 h" beyond,
// minutes rounded to the nearest.
std::string RestzeitText(double sekunden);

// While the walk plans: "<programm> – plant den Lauf – 1 Datei gefunden",
// "… – 1.234 Dateien gefunden".
std::string PlanTitel(const std::string& programm, int64_t gefunden);

// "<programm> – <fertig>/<gesamt> – <prozent> % – noch …"; the time left is
// left out while there is no estimate (nullopt) and once nothing is left.
std::string FensterTitel(const std::string& programm, int64_t dateienFertig, int64_t dateienGesamt,
                         int prozent, std::optional<double> restSekunden);

}  // namespace sondrel

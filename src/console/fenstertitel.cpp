/*
 * Builds the window title text: percentage, time left, and the joined line. RestzeitText shapes
 * the seconds first and leaves the wording to DauerAlsText; FensterTitel takes a percentage
 * already worked out and adds RestzeitText's result only for a usable estimate. Nothing here keeps
 * state.
 */
#include "console/fenstertitel.h"

#include <algorithm>
#include <cmath>

#include "console/zahltext.h"

namespace sondrel {
namespace {

constexpr char kTrenner[] = " – ";
constexpr double kSekundenSchritt = 5;
constexpr double kMinute = 60;

}  // namespace

int LaufProzent(int64_t dateienFertig, int64_t dateienGesamt, double fertigSekunden,
                double gesamtSekunden) {
  // Tested first, so a total of 0 files gives 100 and never reaches the division.
  if (dateienFertig >= dateienGesamt) return 100;
  // A conversion at its end counts its whole playing time before it is done.
  constexpr double kVorDemEnde = 99;
  // A NaN total fails the comparison and falls back to the file share: 1 of 2 gives 50.
  const double prozent = gesamtSekunden > 0 ? std::floor(100 * fertigSekunden / gesamtSekunden)
                                            : std::floor(100 * static_cast<double>(dateienFertig) /
                                                         static_cast<double>(dateienGesamt));
  if (!(prozent > 0)) return 0;  // NaN too
  // Capped before the cast: 4000 s of 3600 s would be 111 and becomes 99.
  return static_cast<int>(std::min(prozent, kVorDemEnde));
}

// 54 becomes ceil(10.8) * 5 = 55, while 56 is raised to 60 and reads "1 min".
std::string RestzeitText(double sekunden) {
  // Under a minute in steps of 5 s, rounded up; beyond, at least a minute.
  if (sekunden > 0 && sekunden <= kMinute - kSekundenSchritt)
    sekunden = std::ceil(sekunden / kSekundenSchritt) * kSekundenSchritt;
  else if (sekunden > 0)
    sekunden = std::max(sekunden, kMinute);
  return "noch " + DauerAlsText(sekunden);
}

std::string PlanTitel(const std::string& programm, int64_t gefunden) {
  return programm + kTrenner + "plant den Lauf" + kTrenner + Dateianzahl(gefunden) + " gefunden";
}

std::string FensterTitel(const std::string& programm, int64_t dateienFertig, int64_t dateienGesamt,
                         int prozent, std::optional<double> restSekunden) {
  std::string titel = programm + kTrenner + MitTausenderpunkten(dateienFertig) + "/" +
                      MitTausenderpunkten(dateienGesamt) + kTrenner + std::to_string(prozent) +
                      " %";
  // NaN fails the comparison with 0; infinity needs its own test.
  if (restSekunden && *restSekunden > 0 && std::isfinite(*restSekunden))
    titel += kTrenner + RestzeitText(*restSekunden);
  return titel;
}

}  // namespace sondrel

#include "console/fenstertitel.h"

#include <algorithm>
#include <cmath>

#include "console/zahltext.h"

namespace sondrel {
namespace {

constexpr char kTrenner[] = " – ";
constexpr double kSekundenSchritt = 5;
constexpr int64_t kMinute = 60;
constexpr int64_t kStunde = 60 * kMinute;
// Beyond any real run; keeps the whole-number arithmetic in range.
constexpr double kHoechstens = 1e9;

}  // namespace

int LaufProzent(int64_t dateienFertig, int64_t dateienGesamt, double fertigSekunden,
                double gesamtSekunden) {
  if (dateienFertig >= dateienGesamt) return 100;
  // A conversion at its end counts its whole playing time before it is done.
  constexpr double kVorDemEnde = 99;
  const double prozent = gesamtSekunden > 0 ? std::floor(100 * fertigSekunden / gesamtSekunden)
                                            : std::floor(100 * static_cast<double>(dateienFertig) /
                                                         static_cast<double>(dateienGesamt));
  if (!(prozent > 0)) return 0;  // NaN too
  return static_cast<int>(std::min(prozent, kVorDemEnde));
}

std::string RestzeitText(double sekunden) {
  if (!(sekunden > 0)) return "noch 0 s";
  if (sekunden <= kMinute - kSekundenSchritt) {
    const double schritte = std::ceil(sekunden / kSekundenSchritt);
    return "noch " + std::to_string(static_cast<int>(schritte * kSekundenSchritt)) + " s";
  }
  const double minuten = std::max(1.0, std::round(std::min(sekunden, kHoechstens) / kMinute));
  if (minuten < kMinute) return "noch " + std::to_string(static_cast<int>(minuten)) + " min";
  const int64_t ganz = static_cast<int64_t>(minuten) * kMinute;
  std::string text = "noch " + std::to_string(ganz / kStunde) + " h";
  const int64_t rest = ganz % kStunde / kMinute;
  return rest == 0 ? text : text + " " + std::to_string(rest) + " min";
}

std::string PlanTitel(const std::string& programm, int64_t gefunden) {
  return programm + kTrenner + "plant den Lauf" + kTrenner + MitTausenderpunkten(gefunden) +
         (gefunden == 1 ? " Datei" : " Dateien") + " gefunden";
}

std::string FensterTitel(const std::string& programm, int64_t dateienFertig, int64_t dateienGesamt,
                         int prozent, std::optional<double> restSekunden) {
  std::string titel = programm + kTrenner + MitTausenderpunkten(dateienFertig) + "/" +
                      MitTausenderpunkten(dateienGesamt) + kTrenner + std::to_string(prozent) +
                      " %";
  if (restSekunden && *restSekunden > 0 && std::isfinite(*restSekunden))
    titel += kTrenner + RestzeitText(*restSekunden);
  return titel;
}

}  // namespace sondrel

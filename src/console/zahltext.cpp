/*
 * Turns counts and time spans into German text. Dateianzahl builds on MitTausenderpunkten;
 * DauerAlsText stands alone and picks its unit after rounding.
 */
#include "console/zahltext.h"

#include <algorithm>
#include <cmath>

namespace sondrel {
namespace {

constexpr int64_t kMinute = 60;
constexpr int64_t kStunde = 60 * kMinute;
// Beyond any real run; keeps the whole-number arithmetic in range.
constexpr double kHoechstens = 1e9;

}  // namespace

std::string MitTausenderpunkten(int64_t wert) {
  std::string ziffern = std::to_string(wert < 0 ? -wert : wert);
  // Works from the right so that earlier positions stay valid: 1234567 gets points at 4, then 1.
  // Stopping at 0 keeps 100000 from starting with a point.
  for (int i = static_cast<int>(ziffern.size()) - 3; i > 0; i -= 3) {
    ziffern.insert(static_cast<size_t>(i), ".");
  }
  return wert < 0 ? "-" + ziffern : ziffern;
}

std::string Dateianzahl(int64_t anzahl) {
  return MitTausenderpunkten(anzahl) + (anzahl == 1 ? " Datei" : " Dateien");
}

std::string DauerAlsText(double sekunden) {
  if (!(sekunden > 0)) return "0 s";  // no number too
  const double begrenzt = std::min(sekunden, kHoechstens);
  // Rounded before comparing, so 59.6 becomes "1 min" and not "60 s".
  if (std::round(begrenzt) < kMinute)
    return std::to_string(static_cast<int64_t>(std::round(begrenzt))) + " s";
  const auto minuten = static_cast<int64_t>(std::round(begrenzt / kMinute));
  // Likewise 3599 s rounds to 60 minutes and goes on to read "1 h".
  if (minuten * kMinute < kStunde) return std::to_string(minuten) + " min";
  const std::string stunden = std::to_string(minuten * kMinute / kStunde) + " h";
  const int64_t rest = minuten % (kStunde / kMinute);
  return rest == 0 ? stunden : stunden + " " + std::to_string(rest) + " min";
}

}  // namespace sondrel

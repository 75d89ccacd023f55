/*
 * Estimates the seconds left from the average speed at the last progress, then blends that into a
 * figure counting down between calls.
 */
#include "console/restzeit.h"

#include <algorithm>
#include <cmath>

namespace sondrel {

std::optional<double> TRestzeitSchaetzung::Schaetze(double wandSekunden, double fertigSekunden,
                                                    double gesamtSekunden) {
  const double rest = gesamtSekunden - fertigSekunden;
  if (!(rest > 0)) {
    FAnzeige = 0.0;
    FZuletzt = wandSekunden;
    return FAnzeige;
  }
  // Only a new maximum moves the measuring point: 40 s reported at wall second 1 stays too early a
  // measurement even at second 30.
  if (fertigSekunden > FFertigGemessen) {
    FFertigGemessen = fertigSekunden;
    FWandGemessen = wandSekunden;
  }
  if (!(FWandGemessen >= kMindestWandzeit) || !(FFertigGemessen > 0)) return FAnzeige;
  // The speed as of the last progress; the work goes on meanwhile.
  const double gemessen =
      std::max(0.0, rest * FWandGemessen / FFertigGemessen - (wandSekunden - FWandGemessen));
  if (!FAnzeige || *FAnzeige <= 0) {
    FAnzeige = gemessen;
  } else {
    const double vergangen = wandSekunden - FZuletzt;
    // A repeated or earlier time changes no figure.
    if (!(vergangen > 0)) return FAnzeige;
    const double heruntergezaehlt = std::max(0.0, *FAnzeige - vergangen);
    // The weight grows with the time elapsed: about 5 % after 1 s, 63 % after 20 s.
    const double anteil = 1 - std::exp(-vergangen / kGlaettung);
    FAnzeige = heruntergezaehlt + anteil * (gemessen - heruntergezaehlt);
  }
  FZuletzt = wandSekunden;
  return FAnzeige;
}

}  // namespace sondrel

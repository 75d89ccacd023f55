/*
 * Groups the digits without their sign, which is put back last.
 */
#include "console/zahltext.h"

namespace sondrel {

std::string MitTausenderpunkten(int64_t wert) {
  std::string ziffern = std::to_string(wert < 0 ? -wert : wert);
  // Going from right to left keeps the remaining positions valid: 1234567 gets dots at 4, then 1.
  for (int i = static_cast<int>(ziffern.size()) - 3; i > 0; i -= 3) {
    ziffern.insert(static_cast<size_t>(i), ".");
  }
  return wert < 0 ? "-" + ziffern : ziffern;
}

}  // namespace sondrel

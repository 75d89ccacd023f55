/*
 * Picks the duration and the position out of an encoder output line and turns both into whole
 * seconds, unreadable parts counting as 0. The caller keeps the duration between calls, since it
 * caps later positions.
 */
#include "convert/fortschritt.h"

#include "convert/worte.h"

namespace sondrel {
namespace {

// A part that is no valid 32-bit integer counts as 0.
int32_t TeilAlsZahl(const std::string& s) {
  size_t i = 0;
  bool negativ = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativ = s[i++] == '-';
  if (i == s.size()) return 0;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
    // Checked at each digit so that v cannot overflow; one above INT32_MAX still passes because
    // "-2147483648" needs it.
    if (v > INT32_MAX + int64_t{1}) return 0;
  }
  if (negativ) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<int32_t>(v);
}

// Wraps like the 32-bit arithmetic it stands for.
int32_t Als32Bit(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

}  // namespace

int32_t Zeitwert(const std::string& text) {
  const std::string kTrenner = ":";
  const int32_t teile = ZaehleWorte(text, kTrenner);
  int64_t teil[3] = {0, 0, 0};
  if (teile < 1 || teile > 3) return 0;
  // Parts are held in 64 bits, so the products below cannot overflow before the wrap.
  for (int32_t i = 0; i < teile; ++i) teil[i] = TeilAlsZahl(HoleWort(text, i + 1, kTrenner));
  switch (teile) {
    case 1: return Als32Bit(teil[0]);
    case 2: return Als32Bit(teil[0] * 60 + teil[1]);
    default: return Als32Bit(teil[0] * 3600 + teil[1] * 60 + teil[2]);
  }
}

void WerteZeileAus(TKonvertierungsfortschritt& fortschritt, const std::string& zeile,
                   int32_t& maxDauer, int32_t& aktDauer) {
  // Comes first so that a position in the same line is capped by the new duration.
  if (HoleWort(zeile, 1, " ") == "Duration:") {
    maxDauer = Zeitwert(HoleWort(zeile, 2, " ."));
  }
  const size_t zeit = zeile.find("time=");
  if (maxDauer >= 0 && zeit != std::string::npos && zeile.find("size=") != std::string::npos) {
    // Word 1 is "time"; splitting at the dot drops the fraction, so "time=00:01:05.32" gives 65.
    const int32_t wert = Zeitwert(HoleWort(zeile.substr(zeit), 2, " .="));
    aktDauer = wert;
    fortschritt.FConvertMaxDauer = wert;
    if (wert > maxDauer) aktDauer = maxDauer;
  }
}

}  // namespace sondrel

/*
 * Tallies rate strings in a list searched from the front, and picks the target combination in two
 * passes over it; a key is parsed only when it first appears.
 */
#include "inventory/counter.h"

#include <cstdint>
#include <stdexcept>

#include "convert/worte.h"

namespace sondrel {
namespace {

// Accepts an optional sign and decimal digits only, within 32 bits.
int32_t StrengeZahl(const std::string& s) {
  size_t pos = 0;
  long long v = 0;
  try {
    v = std::stoll(s, &pos, 10);
  } catch (const std::exception&) {
    throw std::invalid_argument("'" + s + "' is not a valid integer value");
  }
  // Parsing stops at the first character that is no digit, so "128x" ends with pos 3 of 4 and is
  // refused.
  if (pos != s.size() || s.empty() || s[0] == ' ' || v < INT32_MIN || v > INT32_MAX) {
    throw std::invalid_argument("'" + s + "' is not a valid integer value");
  }
  return static_cast<int32_t>(v);
}

}  // namespace

void TCounter::Add(const std::string& aBitSampleString) {
  for (auto& rec : FList) {
    if (rec.BitSampleString == aBitSampleString) {
      ++rec.Count;
      return;
    }
  }
  // Both numbers are parsed before the push, so a key that throws leaves the list unchanged.
  TCounterRec rec;
  rec.Bitrate = StrengeZahl(HoleWort(aBitSampleString, 1, " "));
  rec.Samplerate = StrengeZahl(HoleWort(aBitSampleString, 2, " "));
  rec.BitSampleString = aBitSampleString;
  rec.Count = 1;
  FList.push_back(std::move(rec));
}

TCounterRec TCounter::GetBestBitSample() const {
  TCounterRec best;
  for (const auto& rec : FList) {
    if (rec.Count > best.Count) best = rec;
  }
  // The first pass kept the earliest of the highest counts. With one each of 128/44100, 192/32000
  // and 160/48000, the second fails on its sample rate and the third replaces the first.
  for (const auto& rec : FList) {
    if (rec.Count == best.Count && rec.Bitrate >= best.Bitrate &&
        rec.Samplerate >= best.Samplerate) {
      best = rec;
    }
  }
  return best;
}

}  // namespace sondrel

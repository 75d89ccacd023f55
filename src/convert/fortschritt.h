// Reads the duration and the current position from the encoder's error output.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace sondrel {

// The progress of one running conversion, written by its worker and read by
// the batch.
struct TKonvertierungsfortschritt {
  std::atomic<int32_t> FConvertMaxDauer{0};
  std::atomic<int32_t> FConvertProzentMaxDauer{0};
  std::atomic<int32_t> FConvertProzentAktDauer{0};
};

// Seconds of a time text "h:m:s", "m:s" or "s"; 0 for anything else.
int32_t Zeitwert(const std::string& text);

// A "Duration:" line sets maxDauer; a progress record with "size=" and
// "time=" sets aktDauer (never above maxDauer) and fortschritt.FConvertMaxDauer.
void WerteZeileAus(TKonvertierungsfortschritt& fortschritt, const std::string& zeile,
                   int32_t& maxDauer, int32_t& aktDauer);

}  // namespace sondrel

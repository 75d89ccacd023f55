// Reads the duration and the current position from the encoder's error output.
#pragma once

#include <cstdint>
#include <string>

namespace sondrel {

struct TKonvertierungsfortschritt;

// Seconds of a time text "h:m:s", "m:s" or "s"; 0 for anything else.
int32_t Zeitwert(const std::string& text);

// A "Duration:" line sets maxDauer; a progress record with "size=" and
// "time=" sets aktDauer (never above maxDauer) and dateien.FConvertMaxDauer.
void WerteZeileAus(TKonvertierungsfortschritt& dateien, const std::string& zeile,
                   int32_t& maxDauer, int32_t& aktDauer);

}  // namespace sondrel

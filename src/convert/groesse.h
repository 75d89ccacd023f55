// Disk and size helpers of the batch.
#pragma once

#include <cstdint>
#include <string>

namespace sondrel {

// Free bytes for this user on the file system holding `aPfad`; -1 on failure.
int64_t FreierSpeicher(const std::string& aPfad);
// The query FreierSpeicher goes through; tests put their own in its place.
using TFreierSpeicherAbfrage = int64_t (*)(const std::string&);
TFreierSpeicherAbfrage SetzeFreierSpeicherAbfrage(TFreierSpeicherAbfrage abfrage);

// Size of a file in bytes; -1 when there is none.
int64_t Dateigroesse(const std::string& aPfad);
// The "drive part" of a path: the mount point of its file system.
std::string Laufwerk(const std::string& aPfad);

// A byte count as German size text ("1,50 MegaByte"); `kuerzen` drops
// trailing blanks.
std::string GroesseAlsText(bool kuerzen, int64_t aGroesse);
// `anteil` as a share of `gesamt`, scaled to `faktor`; 0 when either is <= 0.
double Prozent(int32_t faktor, int64_t gesamt, int64_t anteil);

}  // namespace sondrel

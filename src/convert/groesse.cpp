/*
 * Expands paths to full ones before asking the platform layer about them, and turns byte counts
 * into German text and shares. Free space goes through a replaceable function pointer, the one
 * state kept here; size and mount point are asked directly.
 */
#include "convert/groesse.h"

#include "console/zahltext.h"
#include "platform/disks.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace sondrel {
namespace {

constexpr int64_t kKilo = 1024;

TFreierSpeicherAbfrage& Abfrage() {
  static TFreierSpeicherAbfrage abfrage = &platform::FreeBytes;
  return abfrage;
}

// Keeps the leading zero of a fraction: 1 becomes "01", so 1,01 does not read as 1,1.
std::string ZweiStellen(int64_t wert) {
  std::string s = std::to_string(wert);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

int64_t FreierSpeicher(const std::string& aPfad) { return Abfrage()(platform::FullPath(aPfad)); }

// Hands back the previous query so that a caller can restore it.
TFreierSpeicherAbfrage SetzeFreierSpeicherAbfrage(TFreierSpeicherAbfrage abfrage) {
  const TFreierSpeicherAbfrage vorher = Abfrage();
  Abfrage() = abfrage;
  return vorher;
}

int64_t Dateigroesse(const std::string& aPfad) {
  return platform::FileSizeOf(platform::FullPath(aPfad));
}

std::string Laufwerk(const std::string& aPfad) {
  return platform::MountPoint(platform::FullPath(aPfad));
}

std::string GroesseAlsText(bool kuerzen, int64_t aGroesse) {
  struct Einheit {
    int64_t Teiler;
    const char* Name;
  };
  static const Einheit kEinheiten[] = {
      {kKilo * kKilo * kKilo * kKilo, "TeraByte"},
      {kKilo * kKilo * kKilo, "GigaByte"},
      {kKilo * kKilo, "MegaByte"},
  };
  std::string text;
  if (aGroesse < kKilo) {
    text = MitTausenderpunkten(aGroesse) + " Bytes   ";
  } else if (aGroesse < kKilo * kKilo) {
    text = MitTausenderpunkten(aGroesse / kKilo) + " KiloByte";
  } else {
    // Largest unit first: the first divisor not above the size wins.
    for (const auto& e : kEinheiten) {
      if (aGroesse < e.Teiler) continue;
      // What is left over, in 1024ths of the unit: 1572864 / 1024 % 1024 = 512, then 512 * 100 /
      // 1024 = 50, giving "1,50". Integer division cuts, so the fraction never reaches 100.
      const int64_t rest = aGroesse / (e.Teiler / kKilo) % kKilo;
      text = MitTausenderpunkten(aGroesse / e.Teiler) + "," + ZweiStellen(rest * 100 / kKilo) +
             " " + e.Name;
      break;
    }
  }
  if (kuerzen) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }
  return text;
}

double Prozent(int32_t faktor, int64_t gesamt, int64_t anteil) {
  if (gesamt <= 0 || anteil <= 0) return 0.0;
  const long double teil = static_cast<long double>(gesamt) / faktor;
  return static_cast<double>(static_cast<long double>(anteil) / teil);
}

}  // namespace sondrel

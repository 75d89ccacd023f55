/*
 * Builds a group's opening and closing line from its outcome alone; the folder path passes through
 * Sichtbar first, and an outcome without a line yields an empty string.
 */
#include "inventory/gruppenzeilen.h"

#include "console/sichtbar.h"

namespace sondrel {

using TAusgang = TPlanGruppe::TAusgang;

std::string Suchzeile(const TPlanGruppe& gruppe) {
  if (gruppe.Ausgang == TAusgang::OhneGruppe) return std::string();
  return "Suche MP3-Dateien in \"" + Sichtbar(gruppe.Pfad) + "\"...";
}

std::string Schlusszeile(const TPlanGruppe& gruppe) {
  switch (gruppe.Ausgang) {
    case TAusgang::KeineDateien: return "Keine MP3-Dateien gefunden!";
    case TAusgang::AlleOk: return "Alle MP3-Dateien sind OK!";
    default: return std::string();
  }
}

}  // namespace sondrel

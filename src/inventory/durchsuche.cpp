#include <set>

#include "console/konsole.h"
#include "console/sichtbar.h"
#include "inventory/dateien.h"
#include "inventory/durchsuche.h"
#include "inventory/worte.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

bool AbbruchGewuenscht() {
  if (Abbruch || EscapeGedrueckt()) {
    Abbruch = true;
    return true;
  }
  return false;
}

void Gruppenschritt() {
  SchreibeZeile();
  if (Dateien->Count() == 0) {
    Schreibe("Keine MP3-Dateien gefunden!");
    return;
  }
  if (Dateien->Count() == 1) {
    Dateien->Clear();
  } else {
    Dateien->ClearBestBitSampleFiles();
  }
  if (Dateien->Count() == 0) {
    Schreibe("Alle MP3-Dateien sind OK!");
    return;
  }
  const TCounterRec best = Dateien->Counter().GetBestBitSample();
  const std::string raten =
      std::to_string(best.Bitrate) + " Bit" + (Dateien->Count() == 1 ? "" : "s") + "/" +
      std::to_string(best.Samplerate) + " Sample): ";
  Dateien->SetStatusmeldung(Dateien->Count() == 1
                                ? "Bearbeite 1 Datei (" + raten
                                : "Bearbeite " + std::to_string(Dateien->Count()) +
                                      " Dateien (" + raten);
  Schreibe(Dateien->Statusmeldung());
  Dateien->StarteBearbeitung(best);
}

// Like a file that cannot be identified: counted, a beep and a log line,
// never skipped without a word.
void OrdnerNichtLesbar(const std::string& aPath) {
  ++AnzFehler;
  Piep();
  LogListe->push_back("Der Ordner \"" + Sichtbar(aPath) + "\" konnte nicht gelesen werden!");
}

// `ordner` is `aPath` opened; subfolders are opened relative to it, so depth
// has no limit. `besucht` holds the folders entered so far, so a link back
// into the tree is followed only once.
void Durchsuche(const std::string& aPath, const platform::TFolder& ordner,
                std::set<platform::TFolderId>& besucht) {
  if (AbbruchGewuenscht()) return;
  platform::TFolderId id;
  if (ordner.Id(id) && !besucht.insert(id).second) return;

  std::vector<platform::TFolderEntry> eintraege;
  if (!ordner.List(eintraege)) OrdnerNichtLesbar(aPath);
  const int32_t ebene = Pfadebene(Inordner, aPath);
  if (ebene >= Ordnerebene) {
    if (ebene == Ordnerebene) {
      SchreibeZeile();
      Schreibe("Suche MP3-Dateien in \"" + Sichtbar(aPath) + "\"...");
    }
    Dateien->ReadMp3sFromPath(aPath, ordner, eintraege);
  }
  for (const auto& e : eintraege) {
    if (e.Kind == platform::TEntryKind::Folder) {
      const std::string pfad = aPath + e.Name + platform::kPathDelimiter;
      // One that cannot be opened is still walked as an empty folder, as the
      // one that cannot be listed: its group is closed and it is logged.
      platform::TFolder unterordner;
      unterordner.OpenSub(ordner, e.Name);
      Durchsuche(pfad, unterordner, besucht);
    }
    if (AbbruchGewuenscht()) break;
  }
  if (Abbruch || ebene != Ordnerebene) return;
  Gruppenschritt();
}

}  // namespace

int32_t Pfadebene(const std::string& aBasis, const std::string& aPfad) {
  const std::string rest = aPfad.size() > aBasis.size() ? aPfad.substr(aBasis.size()) : "";
  return ZaehleWorte(rest, std::string(1, platform::kPathDelimiter)) + 1;
}

void DurchsucheOrdner(const std::string& aPath) {
  std::set<platform::TFolderId> besucht;
  platform::TFolder ordner;
  ordner.Open(aPath);
  Durchsuche(aPath, ordner, besucht);
}

}  // namespace sondrel

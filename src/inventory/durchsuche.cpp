#include <set>

#include "console/konsole.h"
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

// `besucht` holds the folders entered so far, so a link back into the tree
// is followed only once.
void Durchsuche(const std::string& aPath, std::set<platform::TFolderId>& besucht) {
  if (AbbruchGewuenscht()) return;
  platform::TFolderId id;
  if (platform::GetFolderId(aPath, id) && !besucht.insert(id).second) return;

  const int32_t ebene = Pfadebene(Inordner, aPath);
  if (ebene >= Ordnerebene) {
    if (ebene == Ordnerebene) {
      SchreibeZeile();
      Schreibe("Suche MP3-Dateien in \"" + aPath + "\"...");
    }
    Dateien->ReadMp3sFromPath(aPath);
  }
  std::vector<platform::TFolderEntry> eintraege;
  platform::ListFolder(aPath, eintraege);
  for (const auto& e : eintraege) {
    if (e.Kind == platform::TEntryKind::Folder)
      Durchsuche(platform::IncludeTrailingDelimiter(aPath + e.Name), besucht);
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
  Durchsuche(aPath, besucht);
}

}  // namespace sondrel

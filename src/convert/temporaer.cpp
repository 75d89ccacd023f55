#include "convert/temporaer.h"

#include <cerrno>
#include <vector>

#include "id3/temp_file.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace sondrel {
namespace {

constexpr char kVorsilbe[] = ".sondrel-";
constexpr char kEndung[] = ".tmp";
// Names in use at once: one per conversion of every run writing there.
constexpr int kVersucheMax = 10000;

bool IstZiffernfolge(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool TTemporaerDatei::LegeAn(const std::string& ordner) {
  for (int n = 0; n < kVersucheMax; ++n) {
    const std::string name = ordner + kVorsilbe + std::to_string(n) + kEndung;
    if (FDatei.Create(name)) {
      FName = name;
      return true;
    }
    // Taken by another conversion or a leftover, or one that came and went.
    const bool vergeben =
        FDatei.ErrorCode() == EEXIST || platform::FileExists(name) || platform::FolderExists(name);
    if (!vergeben) break;
  }
  return false;
}

bool IstTemporaerName(const std::string& name) {
  const std::string vorsilbe = kVorsilbe;
  const std::string endung = kEndung;
  if (name.size() <= vorsilbe.size() + endung.size()) return false;
  if (name.compare(0, vorsilbe.size(), vorsilbe) != 0) return false;
  if (name.compare(name.size() - endung.size(), endung.size(), endung) != 0) return false;
  return IstZiffernfolge(
      name.substr(vorsilbe.size(), name.size() - vorsilbe.size() - endung.size()));
}

void EntferneReste(const std::string& ordner) {
  std::vector<platform::TFolderEntry> eintraege;
  if (!platform::ListFolder(ordner, eintraege)) return;
  for (const auto& eintrag : eintraege) {
    if (eintrag.Kind != platform::TEntryKind::File || !IstTemporaerName(eintrag.Name)) continue;
    // The new version a tag step was building of it goes with it; its name
    // follows the temporary's identity, so it is known only while that is there.
    const std::string neu =
        rillwerk::TagTempFileName(ordner, ordner + eintrag.Name, rillwerk::kPartKind);
    if (platform::RemoveUnheld(ordner + eintrag.Name)) platform::DeleteFileAt(neu);
  }
}

}  // namespace sondrel

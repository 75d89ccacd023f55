#include "convert/temporaer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "id3/digest.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/held_file.h"

namespace sondrel {
namespace {

constexpr char kVorsilbe[] = ".sondrel-";
constexpr char kEndung[] = ".tmp";
// 12 digits of the random number, 4 of its check.
constexpr size_t kZufallsziffern = 12;
constexpr size_t kPruefziffern = 4;
// Names tried before giving up: another is taken only when one exists.
constexpr int kVersucheMax = 100;
// Makes the check differ from a digest of the digits alone.
constexpr char kPruefSalz[] = "sondrel temporary ";

std::string Hexadezimal(uint64_t wert, size_t ziffern) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(wert));
  return std::string(text + 16 - ziffern);
}

// The low bits of the digest: each step of it changes them one to one, so
// no name with one digit off passes.
std::string Pruefung(const std::string& zufall) {
  return Hexadezimal(rillwerk::Digest(kPruefSalz + zufall) & 0xffff, kPruefziffern);
}

// A number no other conversion of this run or another run draws: the
// system's random source, mixed with the time and a counter of the process
// (a source that repeats itself, as some do, still gives new names).
uint64_t Zufall() {
  static std::atomic<uint64_t> zaehler{0};
  std::random_device quelle;
  const uint64_t teile[] = {
      (uint64_t{quelle()} << 32) ^ quelle(),
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()),
      static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()),
      zaehler.fetch_add(1)};
  return rillwerk::Digest(teile, sizeof teile);
}

std::string NeuerName() {
  const std::string zufall = Hexadezimal(Zufall(), kZufallsziffern);
  return kVorsilbe + zufall + Pruefung(zufall) + kEndung;
}

bool IstKleineHexziffer(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool TTemporaerDatei::LegeAn(const std::string& ordner) {
  for (int n = 0; n < kVersucheMax; ++n) {
    const std::string name = ordner + NeuerName();
    if (FDatei.Create(name)) {
      FName = name;
      return true;
    }
    // A name that came up twice, or one that came and went: another one.
    const bool vergeben = FDatei.ErrorCode() == EEXIST || platform::NameExists(name);
    if (!vergeben) break;
  }
  return false;
}

bool TTemporaerDatei::BenenneUm(const std::string& ausgabe) {
  if (!FDatei.RenameTo(ausgabe)) return false;
  FName = ausgabe;
  return true;
}

bool IstTemporaerName(const std::string& name) {
  const std::string vorsilbe = kVorsilbe;
  const std::string endung = kEndung;
  const size_t ziffern = kZufallsziffern + kPruefziffern;
  if (name.size() != vorsilbe.size() + ziffern + endung.size()) return false;
  if (name.compare(0, vorsilbe.size(), vorsilbe) != 0) return false;
  if (name.compare(name.size() - endung.size(), endung.size(), endung) != 0) return false;
  const std::string folge = name.substr(vorsilbe.size(), ziffern);
  for (char c : folge)
    if (!IstKleineHexziffer(c)) return false;
  return folge.substr(kZufallsziffern) == Pruefung(folge.substr(0, kZufallsziffern));
}

void EntferneReste(const std::string& ordner) {
  std::vector<platform::TFolderEntry> eintraege;
  if (!platform::ListFolder(ordner, eintraege)) return;
  for (const auto& eintrag : eintraege) {
    if (eintrag.Kind == platform::TEntryKind::File && IstTemporaerName(eintrag.Name))
      platform::RemoveUnheld(ordner + eintrag.Name);
  }
}

}  // namespace sondrel

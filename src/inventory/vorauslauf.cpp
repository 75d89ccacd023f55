/*
 * Lists folders and probes MP3 files on helper threads ahead of a walk that takes the results in
 * its own order. Each listing is published under FSperre and queues its subfolders and open
 * probes; FAufgaben hands out the nearest first. FVorab counts what threads have claimed or done
 * and the walk has not taken, and helpers start nothing new once it reaches FFenster. The walk
 * calls Gelistet on a folder before Datei and Unterordner, and Erledigt last; Verwirf drops a
 * folder with what is below it.
 */
#include "inventory/vorauslauf.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "inventory/durchsuche.h"
#include "platform/paths.h"

namespace sondrel {
namespace {

using TStand = TVorausOrdner::TStand;

// How long the walk waits for a result before it looks for Escape again.
constexpr std::chrono::milliseconds kEscapeBlick{50};
// Results done ahead per thread that the walk has not taken, at most: enough
// that the threads seldom wait for the walk (with 4, on a warm disk, they
// woke one another at nearly every result taken, and planning took twice
// as long), few enough to hold little.
constexpr size_t kFensterJeHelfer = 16;
// Probes a thread claims at once: fewer turns at the lock, and a share
// still has as many questions under way.
constexpr size_t kBuendel = 4;

bool Fertig(uint8_t stand) {
  return stand == TVorausOrdner::kFertig || stand == TVorausOrdner::kFertigVorab;
}

bool ZuProben(const platform::TFolderEntry& e) {
  return e.Kind == platform::TEntryKind::File && platform::MatchesMp3(e.Name);
}

// Element `i` of the task's place in the walk's order: its folder's place,
// then for a probe 0 (files before subfolders) and its entry.
int64_t Stelle(const std::vector<int32_t>& schluessel, int64_t eintrag, size_t i) {
  // Folder key {1, 4} with eintrag 7 reads as 1, 4, 0, 7. A listing never asks past its folder's
  // key, since operator() adds the two places just for probes.
  if (i < schluessel.size()) return schluessel[i];
  return i == schluessel.size() ? 0 : eintrag;
}

}  // namespace

// What listing a folder brought, put in place under the lock.
struct TVorauslauf::TListe {
  std::shared_ptr<platform::TFolder> Ordner;
  bool IdBekannt = false;
  platform::TFileId Id;
  bool Lesbar = false;
  std::vector<platform::TFolderEntry> Eintraege;
  std::vector<uint8_t> Probe;
  std::vector<TOrdner> Unter;
};

// True when `a` comes later. std::priority_queue keeps the greatest on top, so this turned order
// puts the walk's next task there. A file at entry 3 of the root has the key {0, 3}, a folder at
// entry 1 has {1, 1}: the first place decides, and the file goes first.
bool TVorauslauf::TSpaeter::operator()(const TAufgabe& a, const TAufgabe& b) const {
  const std::vector<int32_t>& ka = a.ordner->Schluessel;
  const std::vector<int32_t>& kb = b.ordner->Schluessel;
  const size_t la = ka.size() + (a.eintrag < 0 ? 0 : 2);
  const size_t lb = kb.size() + (b.eintrag < 0 ? 0 : 2);
  for (size_t i = 0; i < std::min(la, lb); ++i) {
    const int64_t x = Stelle(ka, a.eintrag, i);
    const int64_t y = Stelle(kb, b.eintrag, i);
    if (x != y) return x > y;
  }
  // A folder's listing comes before everything below it.
  return la > lb;
}

TVorauslauf::TVorauslauf(const std::string& wurzel, const std::string& inordner,
                         const std::string& outordner, int32_t ordnerebene, int32_t helfer)
    : FInordner(inordner),
      FOutordner(outordner),
      FOrdnerebene(ordnerebene),
      FFenster(kFensterJeHelfer * static_cast<size_t>(std::max(helfer, 1))),
      FWurzel(std::make_shared<TVorausOrdner>()) {
  FWurzel->Pfad = wurzel;
  FWurzel->DateienProben = Pfadebene(FInordner, wurzel) >= FOrdnerebene;
  FAufgaben.push({FWurzel, -1});
  for (int32_t i = 0; i < helfer; ++i) FHelfer.emplace_back([this] { Helfer(); });
}

TVorauslauf::~TVorauslauf() {
  {
    std::lock_guard<std::mutex> sperre(FSperre);
    // Set under the lock, so that a helper between testing its condition and going to sleep cannot
    // miss the wake-up. A running task is finished first; queued ones are dropped.
    FEnde = true;
  }
  FArbeit.notify_all();
  for (std::thread& t : FHelfer) t.join();
}

void TVorauslauf::Helfer() {
  std::unique_lock<std::mutex> sperre(FSperre);
  for (;;) {
    ++FSchlafend;
    // The window is tested before a task is taken, not after: at 63 of 64 places a bundle may
    // still bring FVorab to 67.
    FArbeit.wait(sperre, [&] { return FEnde || (!FAufgaben.empty() && FVorab < FFenster); });
    --FSchlafend;
    if (FEnde) return;
    ArbeiteVoraus(sperre);
  }
}

bool TVorauslauf::ArbeiteVoraus(std::unique_lock<std::mutex>& sperre) {
  // The copy shares ownership of the folder, which therefore outlives the time without the lock
  // even if the walk lets go of it.
  const TAufgabe aufgabe = FAufgaben.top();
  FAufgaben.pop();
  TVorausOrdner& o = *aufgabe.ordner;
  if (o.Verworfen) return false;
  if (aufgabe.eintrag < 0) {
    if (o.Liste != TStand::Offen) return false;
    o.Liste = TStand::Laeuft;
    o.ListeVorab = true;
    ++FVorab;
    TListe liste;
    sperre.unlock();
    Liste(o, liste);
    sperre.lock();
    Veroeffentliche(aufgabe.ordner, liste);
    return true;
  }
  // Claims the next few open probes of the folder, in order.
  const size_t n = o.Anzahl;
  std::array<size_t, kBuendel> genommen{};
  size_t anzahl = 0;
  size_t i = static_cast<size_t>(aufgabe.eintrag);
  // The exchange fails for entries with nothing to probe and for probes the walk has claimed, so
  // they cost no place. From entry 0 with a folder at 2, this takes 0, 1, 3 and 4.
  for (; i < n && anzahl < kBuendel; ++i) {
    uint8_t offen = TVorausOrdner::kOffen;
    if (o.Probe[i].compare_exchange_strong(offen, TVorausOrdner::kLaeuftVorab))
      genommen[anzahl++] = i;
  }
  while (i < n && o.Probe[i].load() != TVorausOrdner::kOffen) ++i;
  if (i < n) {
    FAufgaben.push({aufgabe.ordner, static_cast<int64_t>(i)});
    if (FSchlafend > 0) FArbeit.notify_one();
  }
  if (anzahl == 0) return false;
  // Counted before any of these probes can finish: the walk subtracts as soon as it takes a
  // result, and the unsigned count must not fall below zero.
  FVorab += anzahl;
  sperre.unlock();
  for (size_t k = 0; k < anzahl; ++k) ProbiereVorab(aufgabe.ordner, genommen[k]);
  sperre.lock();
  return true;
}

// Hands the record over by the probe's stand; the walk, when it waits for
// it, is woken.
void TVorauslauf::ProbiereVorab(const TOrdner& ordner, size_t eintrag) {
  TVorausOrdner& o = *ordner;
  o.Datei[eintrag] = Probiere(o, eintrag);
  o.Probe[eintrag].store(TVorausOrdner::kFertigVorab);
  // VerwirfUnter sets Verworfen and then looks at the stands; here the stand is set and then
  // Verworfen read. So at least one side sees the other, and NimmVorab lets just one of them free
  // the record and its place.
  if (o.Verworfen.load() && NimmVorab(o, eintrag)) {
    o.Datei[eintrag].reset();
    Genommen(false);
  }
  // Warte sets FWartet before it tests the stand again, so a result finished at that moment is
  // either seen there or announced here.
  if (FWartet.load()) {
    std::lock_guard<std::mutex> sperre(FSperre);
    FErgebnis.notify_all();
  }
}

void TVorauslauf::Liste(TVorausOrdner& o, TListe& liste) const {
  liste.Ordner = std::make_shared<platform::TFolder>();
  if (o.Oben) {
    liste.Ordner->OpenSub(*o.Oben, o.Name);
  } else {
    liste.Ordner->Open(o.Pfad);
  }
  liste.IdBekannt = liste.Ordner->Id(liste.Id);
  liste.Lesbar = liste.Ordner->List(liste.Eintraege);
  const size_t n = liste.Eintraege.size();
  liste.Probe.assign(n, TVorausOrdner::kFertig);
  liste.Unter.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const platform::TFolderEntry& e = liste.Eintraege[i];
    if (e.Kind == platform::TEntryKind::Folder) {
      auto unter = std::make_shared<TVorausOrdner>();
      unter->Pfad = o.Pfad + e.Name + platform::kPathDelimiter;
      unter->Schluessel = o.Schluessel;
      unter->Schluessel.push_back(1);
      unter->Schluessel.push_back(static_cast<int32_t>(i));
      unter->Oben = liste.Ordner;
      unter->Name = e.Name;
      unter->DateienProben = Pfadebene(FInordner, unter->Pfad) >= FOrdnerebene;
      liste.Unter[i] = std::move(unter);
    } else if (o.DateienProben && ZuProben(e)) {
      liste.Probe[i] = TVorausOrdner::kOffen;
    }
  }
}

void TVorauslauf::Veroeffentliche(const TOrdner& ordner, TListe& liste) {
  TVorausOrdner& o = *ordner;
  // The lock is held throughout, so the walk cannot see Fertig before the fields below are filled.
  o.Liste = TStand::Fertig;
  o.Oben.reset();
  if (FWartet.load()) FErgebnis.notify_all();
  // Discarded while the listing ran: VerwirfUnter left its place alone because it was not Fertig
  // yet, so the place is given back here.
  if (o.Verworfen.load()) {
    if (o.ListeVorab) Genommen(true);
    o.ListeVorab = false;
    return;
  }
  o.Ordner = std::move(liste.Ordner);
  o.IdBekannt = liste.IdBekannt;
  o.Id = liste.Id;
  o.Lesbar = liste.Lesbar;
  o.Eintraege = std::move(liste.Eintraege);
  o.Anzahl = liste.Probe.size();
  o.Probe = std::make_unique<std::atomic<uint8_t>[]>(o.Anzahl);
  o.Datei = std::make_unique<std::unique_ptr<TDatei>[]>(o.Anzahl);
  size_t erste = o.Anzahl;
  for (size_t i = 0; i < o.Anzahl; ++i) {
    o.Probe[i].store(liste.Probe[i], std::memory_order_relaxed);
    if (liste.Probe[i] == TVorausOrdner::kOffen) erste = std::min(erste, i);
  }
  o.Unter = std::move(liste.Unter);
  bool neu = false;
  for (const TOrdner& unter : o.Unter) {
    if (!unter) continue;
    FAufgaben.push({unter, -1});
    neu = true;
  }
  if (erste < o.Anzahl) {
    FAufgaben.push({ordner, static_cast<int64_t>(erste)});
    neu = true;
  }
  if (neu && FSchlafend > 0) FArbeit.notify_all();
}

std::unique_ptr<TDatei> TVorauslauf::Probiere(const TVorausOrdner& o, size_t eintrag) const {
  const platform::TFolderEntry& e = o.Eintraege[eintrag];
  const std::string pfad = o.Pfad + e.Name;
  // A std::exception that left a helper's thread would end the whole program, so it becomes
  // nullptr here, as for a file that is not valid.
  try {
    auto datei = std::make_unique<TDatei>(pfad, FInordner, FOutordner,
                                          o.Ordner ? o.Ordner->OpenablePath(pfad, e.Name) : pfad);
    if (datei->Valid()) return datei;
  } catch (const std::exception&) {
  }
  return nullptr;
}

bool TVorauslauf::Warte(std::unique_lock<std::mutex>& sperre, const std::function<bool()>& fertig,
                        const TAbbruch& abbruch) {
  while (!fertig()) {
    FWartet = true;
    const bool da = FErgebnis.wait_for(sperre, kEscapeBlick, fertig);
    FWartet = false;
    if (da) break;
    sperre.unlock();
    const bool halt = abbruch && abbruch();
    sperre.lock();
    if (halt) return false;
  }
  return true;
}

// fetch_sub returns the count before the step: with a window of 64, taking results at 67, 66 and
// 65 wakes no one, and the step from 64 to 63 wakes one helper.
void TVorauslauf::Genommen(bool gesperrt) {
  // A thread waits for a place in the window only when it was full.
  if (FVorab.fetch_sub(1) != FFenster) return;
  if (gesperrt) {
    FArbeit.notify_one();
    return;
  }
  // Without the lock, the wake-up could fall between a helper's test of the window and its sleep.
  std::lock_guard<std::mutex> sperre(FSperre);
  FArbeit.notify_one();
}

bool TVorauslauf::NimmVorab(TVorausOrdner& o, size_t eintrag) {
  uint8_t vorab = TVorausOrdner::kFertigVorab;
  // Walk, helper and discarding may all try this; the exchange succeeds once, so a probe's place
  // is not given back twice.
  return o.Probe[eintrag].compare_exchange_strong(vorab, TVorausOrdner::kFertig);
}

bool TVorauslauf::Gelistet(const TOrdner& ordner, const TAbbruch& abbruch) {
  TVorausOrdner& o = *ordner;
  std::unique_lock<std::mutex> sperre(FSperre);
  if (o.Liste == TStand::Offen) {
    // Claimed under the lock, so ArbeiteVoraus drops the task still queued for this listing.
    // ListeVorab stays false, as the walk's own work takes no place in the window.
    o.Liste = TStand::Laeuft;
    TListe liste;
    sperre.unlock();
    Liste(o, liste);
    sperre.lock();
    Veroeffentliche(ordner, liste);
    return true;
  }
  if (!Warte(
          sperre, [&] { return o.Liste == TStand::Fertig; }, abbruch))
    return false;
  Genommen(o.ListeVorab);
  o.ListeVorab = false;
  return true;
}

std::unique_ptr<TDatei> TVorauslauf::Datei(TVorausOrdner& o, size_t eintrag,
                                           const TAbbruch& abbruch, bool& abgebrochen) {
  abgebrochen = false;
  if (eintrag >= o.Anzahl) return nullptr;
  std::atomic<uint8_t>& stand = o.Probe[eintrag];
  uint8_t offen = TVorausOrdner::kOffen;
  if (stand.compare_exchange_strong(offen, TVorausOrdner::kLaeuft)) {
    std::unique_ptr<TDatei> datei = Probiere(o, eintrag);
    stand.store(TVorausOrdner::kFertig);
    return datei;
  }
  if (!Fertig(stand.load())) {
    std::unique_lock<std::mutex> sperre(FSperre);
    if (!Warte(
            sperre, [&] { return Fertig(stand.load()); }, abbruch)) {
      abgebrochen = true;
      return nullptr;
    }
  }
  if (NimmVorab(o, eintrag)) Genommen(false);
  // The record is moved out, so a second call for the same entry gives nullptr.
  return std::move(o.Datei[eintrag]);
}

TVorauslauf::TOrdner TVorauslauf::Unterordner(TVorausOrdner& o, size_t eintrag) {
  std::lock_guard<std::mutex> sperre(FSperre);
  return eintrag < o.Unter.size() ? std::move(o.Unter[eintrag]) : nullptr;
}

void TVorauslauf::VerwirfUnter(TVorausOrdner& o) {
  o.Verworfen.store(true);
  if (o.ListeVorab && o.Liste == TStand::Fertig) {
    o.ListeVorab = false;
    Genommen(true);
  }
  // A probe still running is let go by its thread, which sees the mark.
  for (size_t i = 0; i < o.Anzahl; ++i) {
    if (!NimmVorab(o, i)) continue;
    o.Datei[i].reset();
    Genommen(true);
  }
  for (const TOrdner& unter : o.Unter) {
    if (unter) VerwirfUnter(*unter);
  }
}

void TVorauslauf::Verwirf(TVorausOrdner& o) {
  std::lock_guard<std::mutex> sperre(FSperre);
  VerwirfUnter(o);
}

void TVorauslauf::Erledigt(TVorausOrdner& o) {
  std::lock_guard<std::mutex> sperre(FSperre);
  std::vector<platform::TFolderEntry>().swap(o.Eintraege);
  o.Anzahl = 0;
  // ProbiereVorab uses these arrays without the lock, so no probe of the folder may still be
  // running when they go.
  o.Probe.reset();
  o.Datei.reset();
  std::vector<TOrdner>().swap(o.Unter);
  o.Ordner.reset();
}

}  // namespace sondrel

// The walk's look-ahead. On a network share every open, read and listing
// waits for a round trip, and a walk that asks one question at a time
// waits for all of them one after another. So a few threads list folders
// and probe files ahead of the walk, the nearest first in the order the
// walk will take them, while the walk stays what it was: it takes each
// folder's listing and each file's probe in its own order, and whatever it
// asks for that no thread has begun it does itself. With no threads it
// does everything itself, one question at a time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "inventory/datei.h"
#include "platform/folders.h"

namespace sondrel {

// One folder of the tree as the look-ahead knows it. What the walk reads
// of it (Id, Lesbar, Eintraege) holds once Gelistet said so.
struct TVorausOrdner {
  enum class TStand : uint8_t { Offen, Laeuft, Fertig };
  // A probe: open, run by the walk, run by a thread, done, done by a thread
  // and not yet taken (it holds a place in the window).
  enum TProbe : uint8_t { kOffen, kLaeuft, kLaeuftVorab, kFertig, kFertigVorab };

  std::string Pfad;  // full path, ending in the delimiter
  bool IdBekannt = false;
  platform::TFileId Id;
  bool Lesbar = false;
  std::vector<platform::TFolderEntry> Eintraege;

  // Where it stands in the walk's order: the entry numbers from the top
  // down, each with 0 in front for a file and 1 for a folder (a folder's
  // files come before its subfolders).
  std::vector<int32_t> Schluessel;
  // Opened through the folder above it, so depth has no limit.
  std::shared_ptr<const platform::TFolder> Oben;
  std::string Name;
  std::shared_ptr<platform::TFolder> Ordner;
  bool DateienProben = false;  // at or below the group level

  TStand Liste = TStand::Offen;
  bool ListeVorab = false;  // listed by a thread, not yet taken by the walk
  // Per entry: where its probe stands (nothing to probe is done), and the
  // record it made. A probe is claimed and handed over by its stand alone,
  // without the lock: on a warm local disk a probe takes microseconds, and
  // threads that queue for a lock for each would lose more than they gain.
  size_t Anzahl = 0;
  std::unique_ptr<std::atomic<uint8_t>[]> Probe;
  std::unique_ptr<std::unique_ptr<TDatei>[]> Datei;
  // Per entry that is a folder, until the walk takes it.
  std::vector<std::shared_ptr<TVorausOrdner>> Unter;
  std::atomic<bool> Verworfen{false};  // the walk does not enter it
};

class TVorauslauf {
 public:
  using TOrdner = std::shared_ptr<TVorausOrdner>;
  // Asked while the walk waits, a few times a second: true stops the wait.
  using TAbbruch = std::function<bool()>;

  // The look-ahead over the tree below `wurzel`: `helfer` threads (0: the
  // walk alone). Files below the group level `ordnerebene` are probed, as
  // records whose copies go from `inordner` to `outordner`.
  TVorauslauf(const std::string& wurzel, const std::string& inordner, const std::string& outordner,
              int32_t ordnerebene, int32_t helfer);
  // Stops the threads; each ends the question it is waiting for first.
  ~TVorauslauf();
  TVorauslauf(const TVorauslauf&) = delete;
  TVorauslauf& operator=(const TVorauslauf&) = delete;

  TOrdner Wurzel() const { return FWurzel; }
  // Waits until `ordner` is listed; false when `abbruch` stopped the wait.
  bool Gelistet(const TOrdner& ordner, const TAbbruch& abbruch);
  // The record of entry `eintrag` of a listed folder, nullptr when it is no
  // file to probe or its probe failed; `abgebrochen` tells a stopped wait.
  std::unique_ptr<TDatei> Datei(TVorausOrdner& ordner, size_t eintrag, const TAbbruch& abbruch,
                                bool& abgebrochen);
  // The subfolder at entry `eintrag` of a listed folder.
  TOrdner Unterordner(TVorausOrdner& ordner, size_t eintrag);
  // The walk does not enter `ordner` (it was there before): nothing more is
  // done below it.
  void Verwirf(TVorausOrdner& ordner);
  // The walk is through with `ordner`: what it held is let go.
  void Erledigt(TVorausOrdner& ordner);

 private:
  struct TAufgabe {
    TOrdner ordner;
    int64_t eintrag;  // -1: the listing; else the first entry to probe
  };
  struct TSpaeter {
    bool operator()(const TAufgabe& a, const TAufgabe& b) const;
  };
  struct TListe;

  void Helfer();
  // Takes the next task in the walk's order; false when there is none.
  // Called with the lock held; runs the task without it.
  bool ArbeiteVoraus(std::unique_lock<std::mutex>& sperre);
  void Liste(TVorausOrdner& ordner, TListe& liste) const;
  void Veroeffentliche(const TOrdner& ordner, TListe& liste);
  std::unique_ptr<TDatei> Probiere(const TVorausOrdner& ordner, size_t eintrag) const;
  void ProbiereVorab(const TOrdner& ordner, size_t eintrag);
  // Waits for `fertig` under the lock, asking `abbruch` between waits.
  bool Warte(std::unique_lock<std::mutex>& sperre, const std::function<bool()>& fertig,
             const TAbbruch& abbruch);
  // A result a thread made is taken (or let go): its place in the window
  // is free. `gesperrt`: the caller holds the lock.
  void Genommen(bool gesperrt);
  // Takes the probe of a thread that stands done, if no one took it yet.
  bool NimmVorab(TVorausOrdner& ordner, size_t eintrag);
  void VerwirfUnter(TVorausOrdner& ordner);

  const std::string FInordner;
  const std::string FOutordner;
  const int32_t FOrdnerebene;
  const size_t FFenster;  // results done ahead that the walk has not taken, at most
  std::mutex FSperre;
  std::condition_variable FArbeit;
  std::condition_variable FErgebnis;
  std::atomic<bool> FWartet{false};
  bool FEnde = false;
  int32_t FSchlafend = 0;  // threads waiting for work
  std::atomic<size_t> FVorab{0};
  std::priority_queue<TAufgabe, std::vector<TAufgabe>, TSpaeter> FAufgaben;
  TOrdner FWurzel;
  std::vector<std::thread> FHelfer;
};

}  // namespace sondrel

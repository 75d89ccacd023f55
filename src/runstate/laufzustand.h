// The run state shared by the program's parts: settings, counters, cancel
// flag and log list of the run. It lies below every other room of the
// program, so each of them may use it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/folders.h"

namespace sondrel {

// The folder level that forms a group unless -O: says otherwise.
constexpr int32_t kOrdnerebeneVorgabe = 2;

extern std::string Inordner;   // absolute, ends in '/'
extern std::string Outordner;  // absolute, ends in '/'
extern std::string Logdatei;
extern int32_t Ordnerebene;  // 1..3
extern std::string Konvertierungsprogramm;

// At most this many conversions at once (-J:n).
constexpr int32_t kGleichzeitigMin = 1;
constexpr int32_t kGleichzeitigMax = 64;
// The processors this process may use, within the bounds above.
int32_t GleichzeitigVorgabe();
extern int32_t Gleichzeitig;
// -V: the plan is shown, nothing converted or created.
extern bool Vorschau;
// -F: an output that a stopped run completed is kept and counted.
extern bool Fortsetzen;
// -R:Datei: the run's report for scripts, JSON lines; empty without.
extern std::string Berichtsdatei;
// -X: the exit status tells how the run ended (else it is always 0).
extern bool Exitstatus;
// How long an encoder may take to obey "q" before it is asked to end by
// signal. The environment variable SONDREL_STOPPFRIST_MS sets another (for
// tests, which would otherwise wait it out).
constexpr std::chrono::milliseconds kStoppfristVorgabe{5000};
extern std::chrono::milliseconds Stoppfrist;

// Counted by the main thread alone.
extern int32_t AnzGefunden;
extern int32_t AnzBearbeitet;
extern int32_t AnzFehler;
// Set by the main thread; a worker starting its encoder looks at it.
extern std::atomic<bool> Abbruch;

// Exists only while Hauptablauf runs.
extern std::unique_ptr<std::vector<std::string>> LogListe;

// The outputs written in this run, by file identity, so that no output
// replaces another one of the same run (two inputs whose names differ only
// in letter case meet in one file on a case-blind output folder). Workers
// put their outputs in place under the lock, and call the two below under
// it. The folders the run made for them, in the order they were made, so
// that those it leaves empty do not stay behind.
struct TAusgabenDesLaufs {
  std::mutex Sperre;
  // Each output by its identity, with the name this run gave it.
  std::map<platform::TFileId, std::string> Ausgabedateien;
  std::vector<std::string> Ordner;

  // True when the file `name` shows is an output of this run: one whose
  // name from this run still shows it. An output that another run has
  // replaced since freed its identity, which the file system may give to
  // any new file, the other run's next output included.
  bool IstAusgabe(const std::string& name) const;
  // Takes the file `name` shows as an output of this run.
  void Merke(const std::string& name);
};
extern TAusgabenDesLaufs AusgabenDesLaufs;

// The folders of the input tree by identity, as the walk entered them
// (links followed, those leading out of the tree included): no output, no
// temporary and no clean-up may land in one of them or below. Filled by the
// walk before the first conversion starts, only read afterwards.
extern std::set<platform::TFileId> Inordnerbaum;

// A run begins: nothing counted, no cancel, an empty log list, no output
// written, no folder made and no folder of the input tree known yet. Called
// by the main thread while no worker runs.
void BeginneLauf();

}  // namespace sondrel

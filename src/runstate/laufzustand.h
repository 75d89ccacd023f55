// The run state shared by the program's parts: settings, counters, cancel
// flag, log list and the progress of the running conversion. One instance
// each, for the whole process. It lies below every other room of the
// program, so each of them may use it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sondrel {

// The folder level that forms a group unless -O: says otherwise.
constexpr int32_t kOrdnerebeneVorgabe = 2;

extern std::string Inordner;   // absolute, ends in '/'
extern std::string Outordner;  // absolute, ends in '/'
extern std::string Logdatei;
extern int32_t Ordnerebene;    // 1..3
extern std::string Konvertierungsprogramm;

// The conversion worker may raise AnzFehler and append to LogListe while the
// main thread waits for it; the counters are atomic for that reason.
extern std::atomic<int32_t> AnzGefunden;
extern std::atomic<int32_t> AnzBearbeitet;
extern std::atomic<int32_t> AnzFehler;
extern std::atomic<bool> Abbruch;

// True while a conversion worker runs; the batch polls it, and clearing the
// inventory resets it.
extern std::atomic<bool> KonvertierungLaeuft;

// Exists only while Hauptablauf runs.
extern std::unique_ptr<std::vector<std::string>> LogListe;

// The progress fields of the running conversion. They belong to the
// inventory (TDateien derives from this), but the conversion worker writes
// them and must not see the inventory for that.
struct TKonvertierungsfortschritt {
  // Written by the conversion worker, read by the main thread.
  std::atomic<int32_t> FConvertMaxDauer{0};
  std::atomic<int32_t> FConvertProzentMaxDauer{0};
  std::atomic<int32_t> FConvertProzentAktDauer{0};
};

}  // namespace sondrel

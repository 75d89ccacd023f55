// The run state shared by the program's parts: settings, counters, cancel
// flag, log list and inventory. One instance each, for the whole process.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sondrel {

class TDateien;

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

// Exist only while Hauptablauf runs.
extern std::unique_ptr<std::vector<std::string>> LogListe;
extern std::unique_ptr<TDateien> Dateien;

}  // namespace sondrel

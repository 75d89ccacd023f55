/*
 * Defines the run state's globals; dateien.h is needed because the unique_ptr can only destroy a
 * TDateien whose complete type is known here.
 */
#include "app/laufzustand.h"

#include "inventory/dateien.h"

namespace sondrel {

std::string Inordner;
std::string Outordner;
std::string Logdatei;
int32_t Ordnerebene = 2;
std::string Konvertierungsprogramm;

std::atomic<int32_t> AnzGefunden{0};
std::atomic<int32_t> AnzBearbeitet{0};
std::atomic<int32_t> AnzFehler{0};
std::atomic<bool> Abbruch{false};

std::unique_ptr<std::vector<std::string>> LogListe;
std::unique_ptr<TDateien> Dateien;

}  // namespace sondrel

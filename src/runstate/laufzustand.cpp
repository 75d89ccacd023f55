#include "runstate/laufzustand.h"

namespace sondrel {

std::string Inordner;
std::string Outordner;
std::string Logdatei;
int32_t Ordnerebene = kOrdnerebeneVorgabe;
std::string Konvertierungsprogramm;

std::atomic<int32_t> AnzGefunden{0};
std::atomic<int32_t> AnzBearbeitet{0};
std::atomic<int32_t> AnzFehler{0};
std::atomic<bool> Abbruch{false};
std::atomic<bool> KonvertierungLaeuft{false};

std::unique_ptr<std::vector<std::string>> LogListe;

}  // namespace sondrel

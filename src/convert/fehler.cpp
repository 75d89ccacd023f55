/*
 * Updates the run's shared counter and log list, taking no lock itself.
 */
#include "convert/fehler.h"

#include "console/konsole.h"
#include "runstate/laufzustand.h"

namespace sondrel {

void VerbucheFehler(const std::string& logzeile) {
  ++AnzFehler;
  Piep();
  LogListe->push_back(logzeile);
}

}  // namespace sondrel

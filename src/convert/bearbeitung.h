// The batch over the records left in a group: up to Gleichzeitig
// conversions at once, each file's result counted and logged in file order.
#pragma once

#include <functional>

#include "convert/konvertierung.h"

namespace sondrel {

class TDateien;
struct TCounterRec;

// Where a test may step into the batch.
struct TStapelNaht {
  // What each worker runs for its file.
  TKonvertierer Konvertiere = KonvertiereDatei;
  // Runs where the loop has taken in the ended conversions and not yet
  // decided what comes next: a test ends a worker exactly there.
  std::function<void()> NachErnte;
};

// TDateien::StarteBearbeitung with the seams of `naht`.
void Bearbeite(TDateien& dateien, const TCounterRec& ziel, const TStapelNaht& naht);

}  // namespace sondrel

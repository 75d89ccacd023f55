// The batch: the conversions of one group, carried out on the run's queue.
// While the screen stands at a group, the queue goes on starting the
// conversions of the groups behind it; the group's results are counted and
// logged in file order, its figure shows the first of its files that is not
// finished.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "convert/warteschlange.h"

namespace sondrel {

// Where a test may step into the batch.
struct TStapelNaht {
  // Runs where the loop has taken in the ended conversions and started new
  // ones, and not yet waited: a test ends a worker exactly there.
  std::function<void()> NachErnte;
};

// Converts the group's conversions `erster` .. `erster + anzahl - 1` of the
// queue, the group's status line `statusmeldung` standing on the screen with
// the cursor behind it. False when the run was cancelled (Escape and J, or N
// to the disk question): every running encoder is stopped then, and of the
// group's conversions only those that completed are counted.
bool StarteBearbeitung(TWarteschlange& schlange, int32_t erster, int32_t anzahl,
                       const std::string& statusmeldung, const TStapelNaht& naht = TStapelNaht());

// Counts and logs, in file order and without a word on the screen, the
// conversions `erster` .. `erster + anzahl - 1` that completed: what a
// cancelled run still owes the groups the screen did not reach.
void MeldeErledigte(TWarteschlange& schlange, int32_t erster, int32_t anzahl);

}  // namespace sondrel

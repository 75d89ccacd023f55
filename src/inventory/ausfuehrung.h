// Carries out the plan: the screen tells the walk's story group by group, as
// a walk that converted each group at its end would tell it, while the
// conversions of all groups run as one queue.
#pragma once

#include "convert/laufanzeige.h"
#include "inventory/plan.h"

namespace sondrel {

// Counts and logs each group when the screen reaches it, and converts. After
// a cancel, the groups behind the screen's whose conversions had completed
// are counted and logged too, without a word on the screen; after a cancel
// in the walk only what the walk counted and logged is taken. `anzeige`,
// when given, shows the whole run's progress.
void FuehrePlanAus(TPlan& plan, TLaufanzeige* anzeige = nullptr);

}  // namespace sondrel

// The preview (-V): the plan shown group by group, nothing converted,
// nothing created.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/auftrag.h"
#include "inventory/plan.h"

namespace sondrel {

// Shows each group as the run would reach it, with the files it would
// convert and their rates now, and at the end how many files, how much
// playing time and about how many bytes of output; with -F, the files whose
// outputs are done are left out and counted. Counts what the walk found and
// could not identify. A plan whose walk was cancelled is only counted.
// Returns, by the conversions' numbers, those a run with -F would keep
// (none without -F or after a cancel).
std::vector<bool> ZeigePlan(const TPlan& plan);

// About how large the output of `auftrag` will be: its audio at the target
// bit rate, and what the input holds besides its audio (the tags).
int64_t ErwarteteGroesse(const TAuftrag& auftrag);

}  // namespace sondrel

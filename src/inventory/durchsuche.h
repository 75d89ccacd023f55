// The walk over the input tree. It makes the run's plan without a word on
// the screen: folder by folder it fills the inventory, and at each group's
// end it turns the group into its story and its conversions.
#pragma once

#include <cstdint>
#include <string>

#include "inventory/plan.h"

namespace sondrel {

// Questions to the file system a walk keeps under way: on a network share
// each waits for a round trip, and the walk's threads ask them side by
// side. Chosen by measurement (bench/bench_share.sh): on a share whose
// server answers after 1 ms the plan comes near the floor from 16 on and
// gains nothing beyond, while on a warm local disk it is fastest at 16
// (more threads than processors only queue for them; on two processors
// 16 are still faster than one).
constexpr int32_t kPlanAnfragen = 16;

// The recursive walk over `aPath` (a full folder path ending in the
// delimiter) into `plan`, with `anfragen` questions under way (0: one at a
// time, by the walk itself); the plan is the same whatever their number.
// Escape cancels it (Abbruch); the plan then holds what was walked so far.
// The folders it entered go to Inordnerbaum.
void DurchsucheOrdner(const std::string& aPath, TPlan& plan, int32_t anfragen = kPlanAnfragen);
// Folder level of `aPfad` below `aBasis`: aBasis itself is level 1.
int32_t Pfadebene(const std::string& aBasis, const std::string& aPfad);

}  // namespace sondrel

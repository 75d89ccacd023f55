// The walk over the input tree. It makes the run's plan without a word on
// the screen: folder by folder it fills the inventory, and at each group's
// end it turns the group into its story and its conversions.
#pragma once

#include <cstdint>
#include <string>

#include "inventory/plan.h"

namespace sondrel {

// The recursive walk over `aPath` (a full folder path ending in the
// delimiter) into `plan`. Escape cancels it (Abbruch); the plan then holds
// what was walked so far. The folders it entered go to Inordnerbaum.
void DurchsucheOrdner(const std::string& aPath, TPlan& plan);
// Folder level of `aPfad` below `aBasis`: aBasis itself is level 1.
int32_t Pfadebene(const std::string& aBasis, const std::string& aPfad);

}  // namespace sondrel

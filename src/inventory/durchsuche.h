// The walk over the input tree: it fills the inventory folder by folder and
// hands each group to its batch.
#pragma once

#include <cstdint>
#include <string>

namespace sondrel {

// The recursive walk over `aPath` (a full folder path ending in '/').
void DurchsucheOrdner(const std::string& aPath);
// Folder level of `aPfad` below `aBasis`: aBasis itself is level 1.
int32_t Pfadebene(const std::string& aBasis, const std::string& aPfad);

}  // namespace sondrel

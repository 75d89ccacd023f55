// The tag step of a conversion: the converted copy gets its source's tags.
#pragma once

#include <string>

namespace sondrel {

// Replaces the tags the encoder wrote into `ziel` by those of `quelle`.
// False when they could not be read or written; `ziel` is then no longer
// a copy to keep.
bool UebertrageTags(const std::string& quelle, const std::string& ziel);

// Removes `ziel`, a temporary output an earlier run left, together with what
// a tag step on it left (its new version being built beside it).
void EntferneReste(const std::string& ziel);

}  // namespace sondrel

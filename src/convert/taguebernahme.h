// The tag step of a conversion: the converted copy gets its source's tags.
// It costs a file only when the copy cannot be written; what of the
// source's tags cannot be read is left out and told in the log.
#pragma once

#include <string>

namespace sondrel {

struct TTagErgebnis {
  // False when the copy could not be written; it is then no copy to keep.
  bool Geschrieben = false;
  // The log line naming what was not carried over; empty when all was.
  std::string Hinweis;
};

// Replaces the tags the encoder wrote into `ziel` by those of `quelle`, and
// puts `herkunft` (HerkunftVon the source) in the copy's ID3v2 tag; an
// empty one is left out.
TTagErgebnis UebertrageTags(const std::string& quelle, const std::string& ziel,
                            const std::string& herkunft);

// The Hinweis of a copy of `quelle` that an earlier run made and this run
// keeps: what UebertrageTags told when it made it.
std::string HinweisZurKopie(const std::string& quelle);

}  // namespace sondrel

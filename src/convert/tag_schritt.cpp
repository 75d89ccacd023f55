#include "convert/tag_schritt.h"

#include "id3/tag_transfer.h"

namespace sondrel {

bool UebertrageTags(const std::string& quelle, const std::string& ziel) {
  return rillwerk::TransferTags(quelle, ziel) == rillwerk::MP3ERR_None;
}

}  // namespace sondrel

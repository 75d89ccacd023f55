#include "convert/tag_schritt.h"

namespace sondrel {

// Placeholder until the tag carry-over lands: nothing is carried, nothing fails.
bool UebertrageTags(const std::string&, const std::string&) { return true; }

}  // namespace sondrel

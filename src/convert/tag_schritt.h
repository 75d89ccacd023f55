// Carries the tags of an input over to its converted output.
#pragma once

#include <string>

namespace sondrel {

// Called after the encoder succeeded, on the still unpublished output
// `ziel`. False when the tags could not be carried over; the file then
// counts as failed.
bool UebertrageTags(const std::string& quelle, const std::string& ziel);

}  // namespace sondrel

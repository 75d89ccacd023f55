#include "inventory/probe.h"

namespace sondrel {

// Placeholder until the MPEG reader is merged: nothing is recognised.
bool ProbeMp3(const std::string&, int32_t&, int32_t&) { return false; }

}  // namespace sondrel

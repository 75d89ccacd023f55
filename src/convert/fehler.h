// An error of the run, as every part of the run counts it: a beep, one more
// in the error counter, and its line in the log.
#pragma once

#include <string>

namespace sondrel {

void VerbucheFehler(const std::string& logzeile);

}  // namespace sondrel

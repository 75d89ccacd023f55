// Numbers as the program's German texts write them.
#pragma once

#include <cstdint>
#include <string>

namespace sondrel {

// 1234567 -> "1.234.567"
std::string MitTausenderpunkten(int64_t wert);

}  // namespace sondrel

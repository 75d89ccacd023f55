// The help text, paged for small windows.
#pragma once

#include <string>

namespace sondrel {

// With `piep` the text comes after a beep (it then precedes an error message).
void ZeigeHilfe(bool piep);

// The running program's file name without its folder.
std::string ProgrammName();

}  // namespace sondrel

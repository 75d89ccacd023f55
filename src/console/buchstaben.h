// Upper and lower case of letters, for the J/N answers and for comparing
// folder paths without regard to case.
#pragma once

#include <string>

namespace sondrel {

// Latin (incl. Latin-1 and Latin Extended-A), Greek and Cyrillic letters;
// everything else is returned unchanged.
char32_t GrossBuchstabe(char32_t c);
char32_t KleinBuchstabe(char32_t c);
// The UTF-8 text in lower case; malformed bytes are kept as they are.
std::string Kleinschreibung(const std::string& text);

}  // namespace sondrel

// Texts from outside (paths above all) as messages show them: one line,
// every character visible.
#pragma once

#include <string>

namespace sondrel {

// `text` with each control character (C0, DEL, C1, the Unicode line and
// paragraph separators) written as "<U+XXXX>", its code point in hex, so
// that a name with a line feed never splits a console or log line; "<"
// itself becomes "<U+003C>", so the form stays unambiguous. Everything
// else, malformed bytes included, is left as it is.
std::string Sichtbar(const std::string& text);

}  // namespace sondrel

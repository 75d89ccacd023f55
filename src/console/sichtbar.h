// Texts from outside (paths above all) as messages show them: one line,
// every character visible.
#pragma once

#include <cstdint>
#include <string>

namespace sondrel {

// `text` with each control character (C0, DEL, C1, the Unicode line and
// paragraph separators) written as "<U+XXXX>", its code point in hex, so
// that a name with a line feed never splits a console or log line; "<"
// itself becomes "<U+003C>", so the form stays unambiguous. Everything
// else, malformed bytes included, is left as it is.
std::string Sichtbar(const std::string& text);

// `text` with each character that code page `codePage` cannot hold written
// in the same form, so that a path the console or the log cannot show still
// tells which file it is ("D:\\H\u00f6rb\u00fccher\\<U+65E5><U+672C>\\a.mp3" where the
// code page would have "?"). With UTF-8 (65001) nothing changes.
std::string SichtbarIn(const std::string& text, uint32_t codePage);

}  // namespace sondrel

/*
 * Rewrites chosen characters of a UTF-8 text as "<U+XXXX>". Both public functions share one loop,
 * Ersetze, and differ only in the predicate they hand it: a fixed set of characters, or whatever a
 * code page lacks.
 */
#include "console/sichtbar.h"

#include <algorithm>
#include <cstdio>

#include "platform/codepage.h"
#include "platform/unicode.h"

namespace sondrel {
namespace {

bool Verbergen(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == U'<';
}

// `text` with each character for which `ersetzen` is true in its code-point
// form; malformed bytes stay as they are.
template <typename TErsetzen>
std::string Ersetze(const std::string& text, TErsetzen ersetzen) {
  std::string sichtbar;
  sichtbar.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t naechstes = i;
    char32_t c = 0;
    if (platform::DecodeUtf8(text, naechstes, c) && ersetzen(c)) {
      // The longest form, "<U+10FFFF>", takes 11 bytes with its terminator.
      char form[16];
      std::snprintf(form, sizeof form, "<U+%04X>", static_cast<unsigned>(c));
      sichtbar += form;
    } else {
      // Decoding may already have moved naechstes, so the end is reckoned again from i and the
      // original bytes are copied unchanged.
      naechstes = i + platform::Utf8CharLength(text, i);
      sichtbar.append(text, i, naechstes - i);
    }
    i = naechstes;
  }
  return sichtbar;
}

}  // namespace

std::string Sichtbar(const std::string& text) { return Ersetze(text, Verbergen); }

std::string SichtbarIn(const std::string& text, uint32_t codePage) {
  const bool nurAscii = std::all_of(text.begin(), text.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // The shortcut also means that "<" stays as it is here, unlike in Sichtbar.
  if (nurAscii || codePage == platform::kUtf8CodePage) return text;
  return Ersetze(text, [codePage](char32_t c) { return !platform::FitsCodePage(c, codePage); });
}

}  // namespace sondrel

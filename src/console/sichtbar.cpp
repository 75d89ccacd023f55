/*
 * Walks the text character by character and replaces those that Verbergen picks with their code
 * point, copying the rest bytewise.
 */
#include "console/sichtbar.h"

#include <cstdio>

#include "platform/unicode.h"

namespace sondrel {
namespace {

bool Verbergen(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == U'<';
}

}  // namespace

std::string Sichtbar(const std::string& text) {
  std::string sichtbar;
  sichtbar.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t naechstes = i;
    char32_t c = 0;
    if (platform::DecodeUtf8(text, naechstes, c) && Verbergen(c)) {
      // The longest form is that of U+2028, eight characters and the NUL.
      char form[16];
      std::snprintf(form, sizeof form, "<U+%04X>", static_cast<unsigned>(c));
      sichtbar += form;
    } else {
      // Measured from i again, whatever the decoding did to naechstes.
      naechstes = i + platform::Utf8CharLength(text, i);
      sichtbar.append(text, i, naechstes - i);
    }
    i = naechstes;
  }
  return sichtbar;
}

}  // namespace sondrel

#include "console/buchstaben.h"

#include "platform/unicode.h"

namespace sondrel {
namespace {

// Blocks where the upper-case letter is the lower-case one minus `abstand`.
struct TBlock {
  char32_t erster;  // first upper-case letter
  char32_t letzter;
  char32_t abstand;
};

constexpr TBlock kVerschobeneBloecke[] = {
    {U'A', U'Z', 0x20},       // Basic Latin
    {0x00C0, 0x00D6, 0x20},   // Latin-1: À..Ö
    {0x00D8, 0x00DE, 0x20},   // Ø..Þ
    {0x0391, 0x03A1, 0x20},   // Greek Α..Ρ
    {0x03A3, 0x03AB, 0x20},   // Σ..Ϋ
    {0x0410, 0x042F, 0x20},   // Cyrillic А..Я
    {0x0400, 0x040F, 0x50},   // Ѐ..Џ
};

// Latin Extended-A: pairs of upper (even) and lower (odd) case, with the
// exceptions where the pairing flips.
bool InPaarBlock(char32_t c) {
  return (c >= 0x0100 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177);
}
bool InVersetztemPaarBlock(char32_t c) {  // Ĺ..ň and Ź..ž: upper is odd
  return (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
}

}  // namespace

char32_t GrossBuchstabe(char32_t c) {
  for (const TBlock& b : kVerschobeneBloecke)
    if (c >= b.erster + b.abstand && c <= b.letzter + b.abstand) return c - b.abstand;
  if (c == 0x00FF) return 0x0178;  // ÿ
  if (InPaarBlock(c) && (c & 1) == 1) return c - 1;
  if (InVersetztemPaarBlock(c) && (c & 1) == 0) return c - 1;
  return c;
}

char32_t KleinBuchstabe(char32_t c) {
  for (const TBlock& b : kVerschobeneBloecke)
    if (c >= b.erster && c <= b.letzter) return c + b.abstand;
  if (c == 0x0178) return 0x00FF;
  if (InPaarBlock(c) && (c & 1) == 0) return c + 1;
  if (InVersetztemPaarBlock(c) && (c & 1) == 1) return c + 1;
  return c;
}

std::string Kleinschreibung(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char>(KleinBuchstabe(b));
      ++i;
      continue;
    }
    // Decode one well-formed sequence; anything else passes through byte by byte.
    size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    std::u32string cp = len > 1 && i + len <= text.size()
                            ? platform::Utf8ToUtf32(std::string_view(text).substr(i, len))
                            : std::u32string();
    std::string back;
    if (cp.size() == 1) platform::AppendUtf8(back, cp[0]);
    if (cp.size() == 1 && back == text.substr(i, len)) {
      platform::AppendUtf8(out, KleinBuchstabe(cp[0]));
      i += len;
    } else {
      out += text[i];
      ++i;
    }
  }
  return out;
}

}  // namespace sondrel

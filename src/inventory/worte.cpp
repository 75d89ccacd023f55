/*
 * Splits text into words at any character of a separator set, to count them or fetch one by
 * number. Both functions rebuild the word list through Words, which steps by whole UTF-8
 * characters so that separators may be multi-byte.
 */
#include "inventory/worte.h"

#include <vector>

namespace sondrel {
namespace {

// Length of the UTF-8 sequence starting at `i` (1 for stray bytes).
size_t CharLength(const std::string& s, size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  size_t len = 1;
  if (lead >= 0xF0) len = 4;
  else if (lead >= 0xE0) len = 3;
  else if (lead >= 0xC0) len = 2;
  size_t n = 1;
  // Stops early at the end of the text or at a byte that is no continuation byte, so a broken
  // sequence never swallows the next character.
  while (n < len && i + n < s.size() &&
         (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) {
    ++n;
  }
  return n;
}

bool IsSeparator(const std::string& ch, const std::string& trenner) {
  for (size_t i = 0; i < trenner.size();) {
    const size_t len = CharLength(trenner, i);
    // Whole characters are compared: "ä" (C3 A4) and "ö" (C3 B6) share their first byte but must
    // not match.
    if (trenner.compare(i, len, ch) == 0) return true;
    i += len;
  }
  return false;
}

std::vector<std::string> Words(const std::string& text, const std::string& trenner) {
  std::vector<std::string> words;
  std::string current;
  for (size_t i = 0; i < text.size();) {
    const size_t len = CharLength(text, i);
    const std::string ch = text.substr(i, len);
    if (IsSeparator(ch, trenner)) {
      // Adjacent, leading and trailing separators produce no empty words.
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
    } else {
      current += ch;
    }
    i += len;
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

}  // namespace

int32_t ZaehleWorte(const std::string& text, const std::string& trenner) {
  return static_cast<int32_t>(Words(text, trenner).size());
}

std::string HoleWort(const std::string& text, int32_t n, const std::string& trenner) {
  const auto words = Words(text, trenner);
  // Words are numbered from 1; a number outside the list gives an empty string.
  if (n < 1 || static_cast<size_t>(n) > words.size()) return {};
  return words[static_cast<size_t>(n) - 1];
}

}  // namespace sondrel

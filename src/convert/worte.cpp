/*
 * Splits a text into words by whole UTF-8 characters; counting and picking both build the full
 * list through Worte, so their numbering agrees.
 */
#include "convert/worte.h"

#include <vector>

#include "platform/unicode.h"

namespace sondrel {
namespace {

bool IstTrenner(const std::string& zeichen, const std::string& trenner) {
  for (size_t i = 0; i < trenner.size();) {
    const size_t laenge = platform::Utf8CharLength(trenner, i);
    if (trenner.compare(i, laenge, zeichen) == 0) return true;
    i += laenge;
  }
  return false;
}

std::vector<std::string> Worte(const std::string& text, const std::string& trenner) {
  std::vector<std::string> worte;
  std::string wort;
  for (size_t i = 0; i < text.size();) {
    const size_t laenge = platform::Utf8CharLength(text, i);
    const std::string zeichen = text.substr(i, laenge);
    if (IstTrenner(zeichen, trenner)) {
      // Separators in a row or at the start leave `wort` empty and add no word: "a//b" with "/"
      // gives two. The clear gives the moved-from string a known state again.
      if (!wort.empty()) worte.push_back(std::move(wort));
      wort.clear();
    } else {
      wort += zeichen;
    }
    i += laenge;
  }
  if (!wort.empty()) worte.push_back(std::move(wort));
  return worte;
}

}  // namespace

int32_t ZaehleWorte(const std::string& text, const std::string& trenner) {
  return static_cast<int32_t>(Worte(text, trenner).size());
}

std::string HoleWort(const std::string& text, int32_t n, const std::string& trenner) {
  const auto worte = Worte(text, trenner);
  // 0 has to be caught here: it would pass the size test, and n - 1 would wrap around.
  if (n < 1 || static_cast<size_t>(n) > worte.size()) return {};
  return worte[static_cast<size_t>(n) - 1];
}

}  // namespace sondrel

#include "convert/worte.h"

#include <vector>

#include "platform/unicode.h"

namespace sondrel {
namespace {

bool IsSeparator(const std::string& ch, const std::string& trenner) {
  for (size_t i = 0; i < trenner.size();) {
    const size_t len = platform::Utf8CharLength(trenner, i);
    if (trenner.compare(i, len, ch) == 0) return true;
    i += len;
  }
  return false;
}

std::vector<std::string> Words(const std::string& text, const std::string& trenner) {
  std::vector<std::string> words;
  std::string current;
  for (size_t i = 0; i < text.size();) {
    const size_t len = platform::Utf8CharLength(text, i);
    const std::string ch = text.substr(i, len);
    if (IsSeparator(ch, trenner)) {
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
  if (n < 1 || static_cast<size_t>(n) > words.size()) return {};
  return words[static_cast<size_t>(n) - 1];
}

}  // namespace sondrel

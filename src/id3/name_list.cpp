/*
 * Looks names up by linear scan, folding only A to Z, whatever the locale.
 */
#include "id3/name_list.h"

namespace rillwerk {
namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameTextAscii(std::string_view a, std::string_view b) {
  // Equal lengths let the loop index b by a's size; a mere prefix never matches.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace

int TNameList::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < FNames.size(); ++i) {
    if (SameTextAscii(FNames[i], name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace rillwerk

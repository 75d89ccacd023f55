// The order a folder's names are taken in: the order NTFS keeps them in, on
// every file system. ext4 lists a folder in the order of a hash, FAT and
// exFAT in the order the names were made, a network share as its server
// does; a walk over the same tree must meet its files in the same order
// wherever the tree lies, or a tie between two rate combinations picks
// another target on another disk.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// A UTF-16 code unit as an NTFS volume's upcase table maps it: its simple
// upper-case mapping (one unit to one unit, no locale, no normalisation);
// a unit without one, each half of a surrogate pair included, is itself.
char16_t UpcaseUnit(char16_t unit);

// The UTF-16 code units of a name. A byte that starts no well-formed UTF-8
// character (a Linux name may hold any bytes) becomes the unpaired unit
// 0xDC00 + byte, so that two different names never give the same units.
std::u16string NameUnits(std::string_view name);

// What NTFS sorts a name by: its code units, each upcased.
std::u16string NameKey(std::string_view name);

// True when `a` comes before `b`: their keys compared unit by unit, a key
// that is the start of the other first. Names whose keys are equal ("a.mp3"
// and "A.mp3", which NTFS does not hold side by side but ext4 does) come in
// the order of their exact units, so upper case first. A total order: false
// both ways only for the same name.
bool NameBefore(std::string_view a, std::string_view b);

// Sorts `items` by NameBefore of `name(item)`, making each key once.
template <class T, class Name>
void SortByName(std::vector<T>& items, Name name) {
  std::vector<std::pair<std::u16string, size_t>> keys;
  keys.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) keys.emplace_back(NameKey(name(items[i])), i);
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    const int order = a.first.compare(b.first);
    if (order != 0) return order < 0;
    return NameUnits(name(items[a.second])) < NameUnits(name(items[b.second]));
  });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const auto& key : keys) sorted.push_back(std::move(items[key.second]));
  items = std::move(sorted);
}

}  // namespace platform

/// @file
/// A fixed list of names built once and only read afterwards; look-ups
/// ignore ASCII case (the tag tables hold ASCII names and codes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rillwerk {

/// A read-only list of names (genres, languages, language codes).
class TNameList {
 public:
  /// The list of `names`, in their order.
  explicit TNameList(std::vector<std::string> names) : FNames(std::move(names)) {}

  /// How many names the list holds.
  size_t size() const { return FNames.size(); }
  /// The name at `index`, which must be below size().
  const std::string& operator[](size_t index) const { return FNames[index]; }
  /// Index of the first name equal to `name` without regard to case; -1 if none.
  int IndexOf(std::string_view name) const;

 private:
  std::vector<std::string> FNames;
};

}  // namespace rillwerk

// The ID3 genre names; a name's index is its genre number.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rillwerk {

// A fixed list of names whose look-ups ignore ASCII case.
class TGenreList {
 public:
  explicit TGenreList(std::vector<std::string> names) : names_(std::move(names)) {}

  size_t size() const { return names_.size(); }
  const std::string& operator[](size_t index) const { return names_[index]; }
  // Index of the first name equal to `name` without regard to case; -1 if none.
  int IndexOf(std::string_view name) const;

 private:
  std::vector<std::string> names_;
};

// The 148 genre names, built on first use and read-only afterwards.
const TGenreList& ID3Genres();

// ID3v1 stores only genre numbers up to this one; 255 stands for none.
constexpr int kLastID3v1Genre = 125;
constexpr int kNoID3v1Genre = 255;

}  // namespace rillwerk

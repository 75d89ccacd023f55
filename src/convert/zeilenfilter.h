// Cuts the encoder's error output into lines. A line ends at LF, a CR right
// before it is dropped; a lone CR stays inside the line.
#pragma once

#include <functional>
#include <string>

namespace sondrel {

class TZeilenfilter {
 public:
  using TBeiZeile = std::function<void(const std::string&)>;
  explicit TZeilenfilter(TBeiZeile beiZeile) : FBeiZeile(std::move(beiZeile)) {}

  // Appends the bytes and delivers every line they complete.
  void Nimm(const std::string& bytes);
  // Delivers the unfinished rest as a line when it is not empty.
  void GibRestAus();

 private:
  TBeiZeile FBeiZeile;
  std::string FRest;
};

}  // namespace sondrel

// Cuts the encoder's error output into lines. A line ends at LF, a CR right
// before it is dropped; a lone CR stays inside the line.
#pragma once

#include <functional>
#include <string>

namespace sondrel {

class TLineFilter {
 public:
  using THandler = std::function<void(const std::string&)>;
  explicit TLineFilter(THandler onLineEnd) : FOnLineEnd(std::move(onLineEnd)) {}

  // Appends the bytes and delivers every line they complete.
  void Feed(const std::string& bytes);
  // Delivers the unfinished rest as a line when it is not empty.
  void Flush();

 private:
  THandler FOnLineEnd;
  std::string FRest;
};

}  // namespace sondrel

// Standard input replaced by prepared bytes for the length of a test, so
// code that reads keys from a pipe can be driven without a terminal.
#pragma once

#include <string>

namespace testio {

class StdinFeed {
 public:
  StdinFeed();   // remembers the real standard input
  ~StdinFeed();  // puts it back
  StdinFeed(const StdinFeed&) = delete;
  StdinFeed& operator=(const StdinFeed&) = delete;

  // From now on standard input is a pipe holding `bytes`, then its end.
  // False when the pipe could not be made.
  bool Feed(const std::string& bytes);

 private:
  int saved_ = -1;
};

}  // namespace testio

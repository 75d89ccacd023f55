// Standard input replaced by prepared bytes for the object's lifetime, so
// code that reads the keyboard can be driven without a person at it. The
// bytes are followed by end of input; the old standard input comes back
// when the object goes. At most a pipe's capacity (64 KiB) of bytes.
#pragma once

#include <cstdint>
#include <string>

namespace testhelpers {

class TStdinFeed {
 public:
  explicit TStdinFeed(const std::string& bytes);
  ~TStdinFeed();
  TStdinFeed(const TStdinFeed&) = delete;
  TStdinFeed& operator=(const TStdinFeed&) = delete;

  // False when the replacement could not be made; standard input is then
  // the old one.
  bool Ok() const { return FSwapped; }

 private:
  std::intptr_t FSaved = -1;  // the old standard input: a descriptor, or a handle
  bool FSwapped = false;
};

}  // namespace testhelpers

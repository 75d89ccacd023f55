// Standard input replaced by prepared bytes for the object's lifetime, so
// code that reads the keyboard can be driven without a person at it. The
// bytes are followed by end of input; the old standard input comes back
// when the object goes. At most a pipe's capacity (64 KiB) of bytes.
#pragma once

#include <string>

namespace platform {

class TStdinFeed {
 public:
  explicit TStdinFeed(const std::string& bytes);
  ~TStdinFeed();
  TStdinFeed(const TStdinFeed&) = delete;
  TStdinFeed& operator=(const TStdinFeed&) = delete;

  // False when the replacement could not be made; standard input is then
  // the old one.
#ifdef _WIN32
  bool Ok() const { return FSwapped; }

 private:
  void* FSaved = nullptr;  // the old standard input handle
  bool FSwapped = false;
#else
  bool Ok() const { return FSaved >= 0; }

 private:
  int FSaved = -1;  // the old standard input
#endif
};

}  // namespace platform

// The text a tool writes through std::cout and std::cerr (UTF-8), as its
// user is to see it.
#pragma once

#include <memory>
#include <string>

namespace platform {

// For its lifetime, on Windows, each of std::cout and std::cerr that is a
// console writes through the wide console call, so every character shows as
// it is (the console's code page would turn UTF-8 into "HÃ¶rbÃ¼cher" and lacks
// most of the world's characters). A redirected stream keeps the C
// runtime's UTF-8 bytes with CR LF line ends. Elsewhere the terminal takes
// UTF-8 and nothing changes.
class TConsoleStreams {
 public:
  TConsoleStreams();
  ~TConsoleStreams();
  TConsoleStreams(const TConsoleStreams&) = delete;
  TConsoleStreams& operator=(const TConsoleStreams&) = delete;

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

#ifdef _WIN32
// The complete UTF-8 characters at the front of `pending`, taken out of it,
// as UTF-16 with CR LF line ends; an unfinished character at its end stays
// for the next call.
std::u16string TakeConsoleText(std::string& pending);
#endif

}  // namespace platform

/*
 * Puts a pipe's read end in place of standard input, and the destructor restores the saved
 * descriptor.
 */
#include <unistd.h>

#include "helpers/stdin_feed.h"

namespace testhelpers {

TStdinFeed::TStdinFeed(const std::string& bytes) {
  int p[2];
  if (::pipe(p) != 0) return;
  // Nothing reads yet, so the bytes must fit the pipe's buffer or this blocks. Closing the write
  // end afterwards gives the reader its end of input.
  const bool written =
      ::write(p[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(p[1]);
  const int saved = written ? ::dup(STDIN_FILENO) : -1;
  if (saved >= 0 && ::dup2(p[0], STDIN_FILENO) >= 0) {
    FSaved = saved;
    FSwapped = true;
  } else if (saved >= 0) {
    ::close(saved);
  }
  ::close(p[0]);
}

TStdinFeed::~TStdinFeed() {
  if (!FSwapped) return;
  const int saved = static_cast<int>(FSaved);
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
}

}  // namespace testhelpers

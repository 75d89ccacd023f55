/*
 * Fills a pipe with the bytes, then puts its read end in place of standard input until the object
 * is destroyed.
 */
#include <unistd.h>

#include "platform/stdin_feed.h"

namespace platform {

TStdinFeed::TStdinFeed(const std::string& bytes) {
  int p[2];
  if (::pipe(p) != 0) return;
  const bool written = ::write(p[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(p[1]);
  if (written) {
    FSaved = ::dup(STDIN_FILENO);
    if (FSaved >= 0 && ::dup2(p[0], STDIN_FILENO) < 0) {
      ::close(FSaved);
      // Ok() is now false and the destructor leaves standard input alone.
      FSaved = -1;
    }
  }
  ::close(p[0]);
}

TStdinFeed::~TStdinFeed() {
  if (FSaved < 0) return;
  ::dup2(FSaved, STDIN_FILENO);
  ::close(FSaved);
}

}  // namespace platform

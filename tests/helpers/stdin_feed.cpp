#include "helpers/stdin_feed.h"

#include <unistd.h>

namespace testio {

StdinFeed::StdinFeed() : saved_(::dup(STDIN_FILENO)) {}

StdinFeed::~StdinFeed() {
  if (saved_ < 0) return;
  ::dup2(saved_, STDIN_FILENO);
  ::close(saved_);
}

bool StdinFeed::Feed(const std::string& bytes) {
  int p[2];
  if (::pipe(p) != 0) return false;
  // Small enough for the pipe's buffer: the write never blocks.
  const bool written = ::write(p[1], bytes.data(), bytes.size()) ==
                       static_cast<ssize_t>(bytes.size());
  ::close(p[1]);
  const bool replaced = written && ::dup2(p[0], STDIN_FILENO) >= 0;
  ::close(p[0]);
  return replaced;
}

}  // namespace testio

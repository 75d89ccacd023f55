/*
 * Collects bytes in FRest, hands each completed line to the callback and keeps the unfinished end
 * for the next call.
 */
#include "convert/zeilenfilter.h"

namespace sondrel {

void TZeilenfilter::Nimm(const std::string& bytes) {
  FRest += bytes;
  size_t start = 0;
  for (size_t lf = FRest.find('\n'); lf != std::string::npos; lf = FRest.find('\n', start)) {
    size_t ende = lf;
    if (ende > start && FRest[ende - 1] == '\r') --ende;
    FBeiZeile(FRest.substr(start, ende - start));
    start = lf + 1;
  }
  FRest.erase(0, start);
}

void TZeilenfilter::GibRestAus() {
  if (FRest.empty()) return;
  std::string zeile;
  // Emptied before the callback runs, which therefore finds no rest left.
  zeile.swap(FRest);
  FBeiZeile(zeile);
}

}  // namespace sondrel

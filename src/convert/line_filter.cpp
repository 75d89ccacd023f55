/*
 * FRest carries an unfinished line from one Feed to the next, so the input may be split anywhere,
 * even between CR and LF.
 */
#include "convert/line_filter.h"

namespace sondrel {

void TLineFilter::Feed(const std::string& bytes) {
  FRest += bytes;
  size_t start = 0;
  for (size_t lf = FRest.find('\n'); lf != std::string::npos;
       lf = FRest.find('\n', start)) {
    size_t end = lf;
    if (end > start && FRest[end - 1] == '\r') --end;
    FOnLineEnd(FRest.substr(start, end - start));
    start = lf + 1;
  }
  FRest.erase(0, start);
}

void TLineFilter::Flush() {
  if (FRest.empty()) return;
  std::string line;
  // FRest is emptied before the handler runs, so the rest is delivered once even if the handler
  // throws.
  line.swap(FRest);
  FOnLineEnd(line);
}

}  // namespace sondrel

#include "convert/zeilenfilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace sondrel {
namespace {

struct FilterFall {
  std::vector<std::string> stuecke;  // bytes fed one read at a time
  bool restNachJedem;                // as the worker does after every read
  std::vector<std::string> zeilen;
};

TEST(Zeilenfilter, CutsAtLineFeed) {
  const FilterFall faelle[] = {
      {{"a\r\nb\n"}, false, {"a", "b"}},
      {{"a\rb\r\n"}, false, {"a\rb"}},  // a lone CR stays inside
      {{"\n\r\n"}, false, {"", ""}},    // empty lines are lines
      {{"x\r", "\ny"}, false, {"x"}},   // CR LF split over two reads
      {{"ab", "c\n"}, false, {"abc"}},
      {{"rec1\rrec2\r"}, true, {"rec1\rrec2\r"}},  // records delivered as the rest
      {{"ab", "c\n"}, true, {"ab", "c"}},          // a straddling line as two pieces
      {{"Duration: 1\nsize=1 time=2\r"}, true, {"Duration: 1", "size=1 time=2\r"}},
      {{""}, true, {}},
  };
  for (const auto& f : faelle) {
    std::vector<std::string> zeilen;
    TZeilenfilter filter([&](const std::string& z) { zeilen.push_back(z); });
    for (const auto& s : f.stuecke) {
      filter.Nimm(s);
      if (f.restNachJedem) filter.GibRestAus();
    }
    EXPECT_EQ(zeilen, f.zeilen);
  }
}

TEST(Zeilenfilter, DerRestKommtEinmal) {
  std::vector<std::string> zeilen;
  TZeilenfilter filter([&](const std::string& z) { zeilen.push_back(z); });
  filter.Nimm("eins\nzwei");
  filter.GibRestAus();
  filter.GibRestAus();
  EXPECT_EQ(zeilen, (std::vector<std::string>{"eins", "zwei"}));
}

}  // namespace
}  // namespace sondrel

#include "app/parameter.h"

#include <gtest/gtest.h>

namespace sondrel {
namespace {

struct Aufteilung {
  std::vector<std::string> argumente;
  std::vector<std::string> dateien;
  std::vector<std::string> schalter;
};

// Where '/' is the switch character (Windows) it starts a switch wherever it
// stands, and a backslash is part of a path.
TEST(TParamClass, SplitsAtEverySwitchCharacter) {
  const Aufteilung faelle[] = {
      {{"c:\\Musik\\"}, {"c:\\Musik\\"}, {}},
      {{"/e:log.txt"}, {}, {"/E:log.txt"}},
      {{"  c:\\a \t", "\n/o:1 "}, {"c:\\a"}, {"/O:1"}},
      {{"in|out"}, {"in", "out"}, {}},
      {{"|in||/x|"}, {"in"}, {"/X"}},
      {{"H\xC3\xB6rspiele-Neu"}, {"H\xC3\xB6rspiele-Neu"}, {}},
      {{"/O:1/E:x"}, {}, {"/O:1", "/E:x"}},
      {{"c:/Musik"}, {"c:"}, {"/Musik"}},
      {{"/\xC3\xA4"}, {}, {"/\xC3\x84"}},
  };
  for (const auto& f : faelle) {
    TParamClass p(f.argumente, "/", true);
    std::vector<std::string> dateien, schalter;
    for (int32_t i = 1; i <= p.AnzDateien(); ++i) dateien.push_back(p.GetDateien(i));
    for (int32_t i = 1; i <= p.AnzParameter(); ++i) schalter.push_back(p.GetParameter(i));
    EXPECT_EQ(dateien, f.dateien) << f.argumente.front();
    EXPECT_EQ(schalter, f.schalter) << f.argumente.front();
  }
}

}  // namespace
}  // namespace sondrel

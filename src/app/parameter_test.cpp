#include "app/parameter.h"

#include <gtest/gtest.h>

#include "platform/conventions.h"

namespace sondrel {
namespace {

struct Aufteilung {
  std::vector<std::string> argumente;
  std::vector<std::string> dateien;
  std::vector<std::string> schalter;
};

// Where '-' is the switch character (Linux) it counts at the start of an
// argument only.
const std::vector<Aufteilung> kNurAmAnfang = {
    {{"abc"}, {"abc"}, {}},
    {{"-e:log.txt"}, {}, {"-E:log.txt"}},
    {{"  /musik/a \t", "\n-o:1 "}, {"/musik/a"}, {"-O:1"}},
    {{"", " ", "\t\r\n"}, {}, {}},
    {{"in|out"}, {"in", "out"}, {}},
    {{"|in||-x|"}, {"in"}, {"-X"}},
    {{"Hörspiele-Neu", "a-b-c"}, {"Hörspiele-Neu", "a-b-c"}, {}},
    // The switch character counts at the start only: one switch, not two.
    {{"-O:1-E:x"}, {}, {"-O:1-E:x"}},
    {{"-", "--help"}, {}, {"-", "--help"}},
    {{"-ä", "-ß"}, {}, {"-Ä", "-ß"}},
    {{"-\xff", "\xfe"}, {"\xfe"}, {"-\xff"}},
    {{"c:/Musik"}, {"c:/Musik"}, {}},
};

// Where '/' is the switch character (Windows) it starts a switch wherever it
// stands, and a backslash is part of a path.
const std::vector<Aufteilung> kUeberall = {
    {{"c:\\Musik\\"}, {"c:\\Musik\\"}, {}},
    {{"/e:log.txt"}, {}, {"/E:log.txt"}},
    {{"  c:\\a \t", "\n/o:1 "}, {"c:\\a"}, {"/O:1"}},
    {{"", " ", "\t\r\n"}, {}, {}},
    {{"in|out"}, {"in", "out"}, {}},
    {{"|in||/x|"}, {"in"}, {"/X"}},
    {{"Hörspiele-Neu"}, {"Hörspiele-Neu"}, {}},
    {{"/O:1/E:x"}, {}, {"/O:1", "/E:x"}},
    {{"c:/Musik"}, {"c:"}, {"/Musik"}},
    {{"/ä"}, {}, {"/Ä"}},
};

// Each system's own rule, with its own switch character.
TEST(TParamClass, SplitsAndClassifies) {
  const std::string zeichen(1, platform::kSwitchChar);
  const auto& faelle = platform::kSwitchAnywhere ? kUeberall : kNurAmAnfang;
  for (const auto& f : faelle) {
    TParamClass p(f.argumente, zeichen, true);
    std::vector<std::string> dateien, schalter;
    for (int32_t i = 1; i <= p.AnzDateien(); ++i) dateien.push_back(p.GetDateien(i));
    for (int32_t i = 1; i <= p.AnzParameter(); ++i) schalter.push_back(p.GetParameter(i));
    EXPECT_EQ(dateien, f.dateien) << f.argumente.front();
    EXPECT_EQ(schalter, f.schalter) << f.argumente.front();
  }
}

TEST(TParamClass, KeepsCaseWhenAsked) {
  TParamClass p({"-e:Log"}, "-", false);
  EXPECT_EQ(p.GetParameter(1), "-e:Log");
}

TEST(TParamClass, OutOfRangeIndexGivesEmptyText) {
  TParamClass p({"a", "-b"}, "-", true);
  EXPECT_EQ(p.GetDateien(0), "");
  EXPECT_EQ(p.GetDateien(2), "");
  EXPECT_EQ(p.GetParameter(-1), "");
  EXPECT_EQ(p.GetParameter(2), "");
}

TEST(LeseOrdnerebene, ReadsTwoCharactersAndClamps) {
  // The two-character limit explains the odd pairs: "-O:-1" is cut to a bare minus and gives the
  // default 2, while "-O-1" reads -1 and is raised to 1.
  const std::pair<const char*, int32_t> faelle[] = {
      {"-O:1", 1}, {"-O:2", 2},  {"-O:3", 3},  {"-O:0", 1}, {"-O:7", 3},  {"-O:x", 2},
      {"-O:", 2},  {"-O", 2},    {"-O:12", 1}, {"-O12", 3}, {"-O:-1", 2}, {"-O-1", 1},
      {"-O+3", 3}, {"-O: 1", 2}, {"-Oä", 2},   {"-O9x", 2},
  };
  for (const auto& [schalter, ebene] : faelle)
    EXPECT_EQ(LeseOrdnerebene(schalter), ebene) << schalter;
}

}  // namespace
}  // namespace sondrel

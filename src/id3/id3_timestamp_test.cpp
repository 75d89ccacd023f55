/*
 * Checks the time stamp code through three tables: texts that must parse, texts that must be
 * refused, and year, date and time frames that are joined to one stamp. The accepted stamps are
 * printed back in each output form, so parsing and formatting are tested against each other. A
 * failing row prints its input, which tells the rows of a loop apart.
 */
#include "id3/id3_timestamp.h"

#include <gtest/gtest.h>

namespace rillwerk {
namespace {

TEST(ID3TimestampTest, AcceptsAYearAndTheIsoForms) {
  struct Case {
    const char* text;
    const char* stamp;  // Text()
    const char* date;   // DateText()
    const char* time;   // TimeText()
  };
  // An hour without minutes gives no HHMM text, while midnight gives "0000", because 0 is a given
  // hour and -1 a missing one. 2000 is a leap year through the rule of 400.
  for (const Case& c : {
           Case{"2021", "2021", "", ""},
           Case{" 7 ", "0007", "", ""},
           Case{"99", "0099", "", ""},
           Case{"9999", "9999", "", ""},
           Case{"2021-05", "2021-05", "", ""},
           Case{"2021-05-03", "2021-05-03", "0305", ""},
           Case{"\t2021-05-03\n", "2021-05-03", "0305", ""},
           Case{"2021-05-03T14", "2021-05-03T14", "0305", ""},
           Case{"2021-05-03T14:30", "2021-05-03T14:30", "0305", "1430"},
           Case{"2021-12-31T23:59:59", "2021-12-31T23:59:59", "3112", "2359"},
           Case{"2020-02-29", "2020-02-29", "2902", ""},
           Case{"2000-02-29T00:00", "2000-02-29T00:00", "2902", "0000"},
       }) {
    const auto stamp = ParseTimestamp(c.text);
    ASSERT_TRUE(stamp) << c.text;
    EXPECT_EQ(c.stamp, stamp->Text()) << c.text;
    // The expected ISO text begins with the four-digit year, so its first four characters serve as
    // the expected year.
    EXPECT_EQ(std::string(c.stamp).substr(0, 4), stamp->YearText()) << c.text;
    EXPECT_EQ(c.date, stamp->DateText()) << c.text;
    EXPECT_EQ(c.time, stamp->TimeText()) << c.text;
  }
}

TEST(ID3TimestampTest, RefusesEverythingElse) {
  // Near misses of the accepted forms: 1900 is divisible by 100 but not by 400 and has no 29
  // February, "2021T14" has an hour without a day, and "20210503" runs to eight digits where a
  // year has at most four.
  for (const char* text : {"",
                           "   ",
                           "ca. 1950",
                           "1950?",
                           "abcd",
                           "0",
                           "0000",
                           "12345",
                           "-5",
                           "+7",
                           "21-05-03",
                           "2021-5-3",
                           "2021-00",
                           "2021-13",
                           "2021-04-31",
                           "2021-02-29",
                           "1900-02-29",
                           "2021-05-00",
                           "2021-05-03T24",
                           "2021-05-03T14:60",
                           "2021-05-03T14:30:60",
                           "2021-05-03 14:30",
                           "2021-05-03t14:30",
                           "2021T14",
                           "2021-05T14",
                           "2021-05-03T14:30Z",
                           "2021-05-03T",
                           "2021-",
                           "2021/05/03",
                           "20210503"}) {
    EXPECT_FALSE(ParseTimestamp(text)) << text;
  }
}

TEST(ID3TimestampTest, OldFramesMakeOneStampAsFarAsTheyAreValid) {
  struct Case {
    const char *year, *date, *time;
    const char* stamp;  // "" = none
  };
  // A wrong time costs only the time, a wrong year or date the whole stamp: "2530" leaves
  // 2021-05-03, "3102" would be 31 February and leaves nothing.
  for (const Case& c : {
           Case{"2021", "0305", "1430", "2021-05-03T14:30"},
           Case{"2021", "0305", "", "2021-05-03"},
           Case{"2021", "0305", "2530", "2021-05-03"},
           Case{"2021", "0305", "14:3", "2021-05-03"},
           Case{"2021", "", "1430", ""},
           Case{"2021", "3102", "", ""},
           Case{"2020", "2902", "", "2020-02-29"},
           Case{"2021", "0503x", "", ""},
           Case{"99", "0305", "", ""},
           Case{"", "0305", "1430", ""},
       }) {
    const auto stamp = TimestampFromParts(c.year, c.date, c.time);
    EXPECT_EQ(c.stamp, stamp ? stamp->Text() : "") << c.year << " " << c.date << " " << c.time;
  }
}

}  // namespace
}  // namespace rillwerk

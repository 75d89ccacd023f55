#include "id3/error_report.h"

#include <gtest/gtest.h>

#include <thread>

namespace rillwerk {
namespace {

// A collector takes the reports of its own thread, the innermost one wins.
TEST(ReportCollector, TakesTheReportsOfItsThreadOnly) {
  TReportCollector outer;
  ReportTagError("eins");
  std::vector<std::string> elsewhere;
  {
    TReportCollector inner;
    ReportTagError("zwei");
    std::thread other([&] {
      TReportCollector own;
      ReportTagError("drei");
      elsewhere = own.Messages();
    });
    other.join();
    EXPECT_EQ(inner.Messages(), std::vector<std::string>{"zwei"});
  }
  ReportTagError("vier");
  EXPECT_EQ(outer.Messages(), (std::vector<std::string>{"eins", "vier"}));
  EXPECT_EQ(elsewhere, std::vector<std::string>{"drei"});
}

}  // namespace
}  // namespace rillwerk

/*
 * Checks the grouping around its limits: 999 stays whole, 100000 gets no leading dot, and a minus
 * sign does not count as a digit.
 */
#include "console/zahltext.h"

#include <gtest/gtest.h>

namespace sondrel {
namespace {

TEST(Zahltext, Tausenderpunkte) {
  struct Fall {
    int64_t wert;
    const char* text;
  } const faelle[] = {
      {0, "0"},          {999, "999"},        {1000, "1.000"},
      {5678, "5.678"},   {100000, "100.000"}, {1234567, "1.234.567"},
      {-1234, "-1.234"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(MitTausenderpunkten(f.wert), f.text) << f.wert;
}

}  // namespace
}  // namespace sondrel

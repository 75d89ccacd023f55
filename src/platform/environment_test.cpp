#include "platform/environment.h"

#include <gtest/gtest.h>

#include "helpers/environment.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

// Whole milliseconds up to an hour; anything else (signs, blanks, units,
// fractions, too much) keeps the program's own time.
TEST(Environment, MillisecondsOrTheProgramsOwnTime) {
  const milliseconds own(5000);
  const struct {
    std::optional<std::string> value;
    milliseconds expected;
  } cases[] = {
      {std::nullopt, own},
      {"250", milliseconds(250)},
      {"0", milliseconds(0)},
      {"3600000", milliseconds(3600000)},
      {"3600001", own},
      {"", own},
      {"-5", own},
      {"+5", own},
      {" 5", own},
      {"5 ", own},
      {"5ms", own},
      {"1.5", own},
      {"99999999999999999999", own},
  };
  for (const auto& c : cases) {
    testhelpers::TScopedEnvironment environment;
    environment.Set("SONDREL_TEST_MILLISECONDS", c.value);
    EXPECT_EQ(MillisecondsFromEnvironment("SONDREL_TEST_MILLISECONDS", own), c.expected)
        << c.value.value_or("(not set)");
  }
}

}  // namespace
}  // namespace platform

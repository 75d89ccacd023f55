/*
 * Tests the report for an exception by capturing what MeldeAusnahme prints.
 */
#include "app/programm.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "console/konsole.h"
#include "platform/stream.h"

namespace sondrel {
namespace {

// Takes a reference because a copy would be sliced to std::exception and lose the class name.
std::string Bericht(const std::exception& e) {
  ::testing::internal::CaptureStdout();
  MeldeAusnahme(e);
  return ::testing::internal::GetCapturedStdout();
}

TEST(MeldeAusnahme, ClassNameWithoutNamespaceAndMessage) {
  EXPECT_EQ(Bericht(EInOutError("Broken pipe")), "\r\nEInOutError: Broken pipe\r\n");
  // Nested namespaces are dropped as well.
  EXPECT_EQ(Bericht(platform::EStreamError("Datei fehlt")), "\r\nEStreamError: Datei fehlt\r\n");
  EXPECT_EQ(Bericht(std::invalid_argument("12 x")), "\r\ninvalid_argument: 12 x\r\n");
}

}  // namespace
}  // namespace sondrel

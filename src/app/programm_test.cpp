/*
 * Captures what MeldeAusnahme prints for three exception types and compares it, line ends
 * included.
 */
#include "app/programm.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "console/konsole.h"
#include "helpers/stdout_capture.h"
#include "platform/stream.h"

namespace sondrel {
namespace {

// The reference keeps the dynamic type that typeid reads in MeldeAusnahme; by value, each would be
// sliced to std::exception.
std::string Bericht(const std::exception& e) {
  testhelpers::CaptureStdout();
  MeldeAusnahme(e);
  return testhelpers::CapturedStdout();
}

TEST(MeldeAusnahme, ClassNameWithoutNamespaceAndMessage) {
  EXPECT_EQ(Bericht(EInOutError("Broken pipe")), "\r\nEInOutError: Broken pipe\r\n");
  EXPECT_EQ(Bericht(platform::EStreamError("Datei fehlt")), "\r\nEStreamError: Datei fehlt\r\n");
  EXPECT_EQ(Bericht(std::invalid_argument("12 x")), "\r\ninvalid_argument: 12 x\r\n");
}

}  // namespace
}  // namespace sondrel

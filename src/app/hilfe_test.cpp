#include "app/hilfe.h"

#include <gtest/gtest.h>

#include <string>

#include "helpers/stdout_capture.h"
#include "platform/unicode.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

// An 80-column console wraps a line of 80 characters: every line of the
// help has at most 79 (the program named as installed, whatever this test
// program's name is).
TEST(Hilfe, EveryLineFitsAnEightyColumnConsole) {
  const std::string vorher = Logdatei;
  Logdatei = "/ein/ordner/sondrel.log";
  testhelpers::CaptureStdout();
  ZeigeHilfe(false);
  const std::string text = testhelpers::CapturedStdout();
  Logdatei = vorher;
  size_t zeilen = 0;
  for (size_t start = 0; start < text.size(); ++zeilen) {
    size_t ende = text.find("\r\n", start);
    if (ende == std::string::npos) ende = text.size();
    std::string zeile = text.substr(start, ende - start);
    const size_t name = zeile.find(ProgrammName());
    if (name != std::string::npos) zeile.replace(name, ProgrammName().size(), "sondrel");
    EXPECT_LE(platform::Utf8ToUtf32(zeile).size(), 79u) << zeile;
    start = ende + 2;
  }
  EXPECT_GE(zeilen, 18u);
}

}  // namespace
}  // namespace sondrel

/*
 * Checks console output and paging when standard output is redirected. The fixture sets up the
 * console state anew before each test, and the tests compare the captured bytes.
 */
#include "console/konsole.h"

#include <gtest/gtest.h>

#include "helpers/stdout_capture.h"

namespace sondrel {
namespace {

// The tests run with standard output in a pipe or file: no console.
class KonsoleOhneTerminal : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so no test can wait for a key at a real
  // terminal.
  void SetUp() override {
    InitKonsole();
    ASSERT_TRUE(KeineKonsole());
  }
};

TEST_F(KonsoleOhneTerminal, LinesEndWithCrLfAndCursorIsZero) {
  testhelpers::CaptureStdout();
  Schreibe("a");
  SchreibeZeile("ä");
  SchreibeZeile();
  SetzeCursor(0, 0);
  // A valid position, unlike 0, 0, yet still no escape sequence may reach the output.
  SetzeCursor(3, 4);
  EXPECT_EQ(testhelpers::CapturedStdout(), testhelpers::AsRedirected("a\xc3\xa4\r\n\r\n"));
  EXPECT_EQ(CursorSpalte(), 0);
  EXPECT_EQ(CursorZeile(), 0);
  EXPECT_EQ(FensterHoehe(), 0);
}

TEST_F(KonsoleOhneTerminal, PagingCountsLinesButNeverPauses) {
  int32_t zaehler = 4;
  testhelpers::CaptureStdout();
  SchreibeSeitenweise("eins\r\nzwei", zaehler);
  EXPECT_EQ(zaehler, 6) << "a text with one CR LF counts as two lines";
  SchreibeSeitenweise("", zaehler);
  EXPECT_EQ(zaehler, 7);
  // Far past any page limit, and still no pause text appears.
  zaehler = 1000;
  SchreibeSeitenweise("drei", zaehler);
  EXPECT_EQ(zaehler, 1001);
  EXPECT_EQ(testhelpers::CapturedStdout(), "eins\r\nzwei\r\n\r\ndrei\r\n");
}

}  // namespace
}  // namespace sondrel

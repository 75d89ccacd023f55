#include "console/cursorspur.h"

#include <gtest/gtest.h>

namespace sondrel {
namespace {

struct TFall {
  const char* name;
  int32_t breite;
  std::string text;
  int32_t spalte;  // where the next character lands
  int32_t zeile;
};

TEST(CursorSpur, FollowsWrapsAsATerminalDoes) {
  const TFall faelle[] = {
      {"short text", 10, "abc", 4, 1},
      {"text up to the last column leaves the wrap pending", 10, "0123456789", 1, 2},
      {"the next character wraps", 10, "0123456789x", 2, 2},
      {"CR cancels a pending wrap", 10, "0123456789\r", 1, 1},
      {"CR LF after a full line is one line down, not two", 10, "0123456789\r\n", 1, 2},
      {"two full lines", 4, "abcdefgh", 1, 3},
      {"umlauts are one column each", 5, "äöüßÄ", 1, 2},
      {"a wide character that does not fit moves whole", 5, "abcd\xe4\xb8\xad", 3, 2},
      {"combining marks take no column", 10, "a\xcc\x88", 2, 1},
      {"BEL moves nothing", 10, "ab\a", 3, 1},
      {"no width: no wrap", 0, std::string(500, 'x'), 501, 1},
  };
  for (const TFall& f : faelle) {
    TCursorSpur spur(f.breite);
    spur.Verfolge(f.text);
    EXPECT_EQ(spur.Spalte(), f.spalte) << f.name;
    EXPECT_EQ(spur.Zeile(), f.zeile) << f.name;
  }
}

// The Windows console moves the cursor to the next line at once when a
// character fills the last column; a CR LF behind a full line makes an empty
// line there.
TEST(CursorSpur, FollowsTheWindowsConsolesWrapAtOnce) {
  const TFall faelle[] = {
      {"short text", 10, "abc", 4, 1},
      {"text up to the last column wraps at once", 10, "0123456789", 1, 2},
      {"CR LF after a full line leaves an empty line", 10, "0123456789\r\n", 1, 3},
      {"the figure behind a status line", 50, std::string(45, 's') + "1 (37%)...", 6, 2},
      {"a wide character that does not fit moves whole", 5, "abcd\xe4\xb8\xad", 3, 2},
  };
  for (const TFall& f : faelle) {
    TCursorSpur spur(f.breite, TCursorSpur::TUmbruch::Sofort);
    spur.Verfolge(f.text);
    EXPECT_EQ(spur.Spalte(), f.spalte) << f.name;
    EXPECT_EQ(spur.Zeile(), f.zeile) << f.name;
  }
  TCursorSpur spur(50, TCursorSpur::TUmbruch::Sofort);
  spur.Setze(46, 12);
  spur.Verfolge("1 (100%)...");
  EXPECT_EQ(spur.Spalte(), 7);
  EXPECT_EQ(spur.Zeile(), 13);
}

TEST(CursorSpur, MovesBackByRelativeSteps) {
  TCursorSpur spur(10);
  spur.Verfolge("\r\n\r\nFrage 123");  // 9 columns: the letter goes into the last one
  const int32_t spalte = spur.Spalte();
  const int32_t zeile = spur.Zeile();
  EXPECT_EQ(spalte, 10);
  spur.Verfolge("J");
  EXPECT_EQ(spur.BewegeZu(spalte, zeile), "\r\x1b[9C") << "same line, pending wrap dropped";
  spur.Verfolge("N");

  // A progress figure that wraps onto the next line: back up one line.
  spur.Verfolge("\r\nStatus: ");
  const int32_t s2 = spur.Spalte();
  const int32_t z2 = spur.Zeile();
  spur.Verfolge("1 (37%)...");
  EXPECT_EQ(spur.Zeile(), z2 + 1);
  EXPECT_EQ(spur.BewegeZu(s2, z2), "\x1b[1A\r\x1b[8C");
  EXPECT_EQ(spur.Spalte(), s2);
  EXPECT_EQ(spur.Zeile(), z2);
}

TEST(CursorSpur, AQuestionEndingAtTheEdgePutsTheLetterOnTheNextLine) {
  TCursorSpur spur(8);
  spur.Verfolge("Frage? J");  // exactly 8 columns
  const int32_t spalte = spur.Spalte();
  const int32_t zeile = spur.Zeile();
  EXPECT_EQ(spalte, 1);
  EXPECT_EQ(zeile, 2);
  // Coming back before the letter was written: the new line is made by a
  // line feed, which scrolls at the bottom of the screen.
  EXPECT_EQ(spur.BewegeZu(spalte, zeile), "\n\r");
}

}  // namespace
}  // namespace sondrel

// The terminal behind standard input and output: raw key input, window size
// and the bell. Only the main thread uses it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

bool StdinIsTerminal();
bool StdoutIsTerminal();

// Lines and columns of the terminal on standard output; false when unknown.
bool TerminalSize(int& rows, int& cols);

// The cursor of a console that keeps it for the program to ask (the Windows
// console's screen buffer), counted from 1. False where there is none to ask
// without a round trip through the input (a terminal emulator): the caller
// then follows the cursor from what it writes.
bool ConsoleCursor(int& column, int& row);
bool PlaceConsoleCursor(int column, int row);
// Columns and rows of that console's screen buffer, in which its cursor
// positions count; false where there is none.
bool ConsoleBufferSize(int& columns, int& rows);

// Writes all of `data` to standard output, in StdoutCodePage(); 0 or the
// errno of the failure.
int WriteStdout(std::string_view data);
// The code page text on standard output arrives in: a console's output code
// page, the ANSI code page when redirected (Windows); UTF-8 (65001) elsewhere.
uint32_t StdoutCodePage();

// BEL to whichever of standard output or standard error is a terminal; a
// redirected stream never gets it.
void RingBell();

// Puts the terminal on standard input into non-canonical, no-echo mode for
// the object's lifetime (signals stay on). The saved mode is also restored at
// exit and by a terminating signal; a stop (Ctrl+Z) hands the terminal back
// in its old mode and takes it again on continue. Broken pipes no longer kill
// the process: the write fails instead.
class TTerminalMode {
 public:
  TTerminalMode();
  ~TTerminalMode();
  TTerminalMode(const TTerminalMode&) = delete;
  TTerminalMode& operator=(const TTerminalMode&) = delete;
};

// Hands the terminal back in its original mode for the object's lifetime
// (while another program runs on it); no-op when no raw mode is active.
class TTerminalPause {
 public:
  TTerminalPause();
  ~TTerminalPause();
  TTerminalPause(const TTerminalPause&) = delete;
  TTerminalPause& operator=(const TTerminalPause&) = delete;
};

struct TKey {
  bool end = false;  // input closed or failed
  char32_t ch = 0;   // 0: a key without character (arrow, function key)
};

constexpr char32_t kKeyEscape = 27;
constexpr char32_t kKeyEnter = 13;

// Blocks for the next key on standard input: UTF-8 is decoded to one
// character, CR and LF are Enter, a lone ESC is Escape, escape sequences are
// keys without character, malformed bytes are dropped as such keys.
TKey ReadKey();
// True when input is waiting on a terminal standard input (never blocks).
bool KeyWaiting();

}  // namespace platform

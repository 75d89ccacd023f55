#include "platform/codepage.h"
#include "platform/terminal.h"
#include "platform/unicode.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

HANDLE In() { return ::GetStdHandle(STD_INPUT_HANDLE); }
HANDLE Out() { return ::GetStdHandle(STD_OUTPUT_HANDLE); }

bool IsConsole(HANDLE h) {
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode);
}

bool WriteAll(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD put = 0;
    if (!::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) || put == 0)
      return false;
    bytes.remove_prefix(put);
  }
  return true;
}

// A byte read ahead from redirected input (to join CR LF into one Enter).
int& Peeked() {
  static int peeked = -1;
  return peeked;
}

constexpr int kEnd = -1;

int ReadInputByte() {
  if (Peeked() >= 0) {
    int b = Peeked();
    Peeked() = -1;
    return b;
  }
  unsigned char b;
  DWORD got = 0;
  if (!::ReadFile(In(), &b, 1, &got, nullptr) || got == 0) return kEnd;
  return b;
}

// Redirected input is text in the ANSI code page, as redirected output is.
TKey KeyFromRedirectedInput() {
  int b = ReadInputByte();
  if (b == kEnd) return TKey{true, 0};
  if (b == '\r') {
    int next = ReadInputByte();
    if (next != '\n') Peeked() = next;
    return TKey{false, kKeyEnter};
  }
  if (b == '\n') return TKey{false, kKeyEnter};
  if (b < 0x80) return TKey{false, static_cast<char32_t>(b)};
  std::string text;
  if (!CodePageToUtf8(std::string(1, static_cast<char>(b)), 0, text) || text.empty())
    return TKey{false, 0};
  std::u32string chars = Utf8ToUtf32(text);
  return TKey{false, chars.empty() ? 0 : chars[0]};
}

// One console input record; a key press with a character gives it, every
// other record (releases, mouse, focus, keys without character) gives 0.
TKey KeyFromConsole() {
  INPUT_RECORD rec;
  DWORD got = 0;
  if (!::ReadConsoleInputW(In(), &rec, 1, &got) || got == 0) return TKey{true, 0};
  if (rec.EventType != KEY_EVENT || !rec.Event.KeyEvent.bKeyDown) return TKey{false, 0};
  // Escape is told by its key code: not every console puts a character in it.
  if (rec.Event.KeyEvent.wVirtualKeyCode == VK_ESCAPE) return TKey{false, kKeyEscape};
  char32_t ch = rec.Event.KeyEvent.uChar.UnicodeChar;
  if (ch >= 0xD800 && ch <= 0xDBFF) {
    // The second half of a character beyond the 16-bit range follows.
    INPUT_RECORD low;
    if (::ReadConsoleInputW(In(), &low, 1, &got) && got == 1 && low.EventType == KEY_EVENT) {
      char32_t lo = low.Event.KeyEvent.uChar.UnicodeChar;
      if (lo >= 0xDC00 && lo <= 0xDFFF)
        return TKey{false, 0x10000 + ((ch - 0xD800) << 10) + (lo - 0xDC00)};
    }
    return TKey{false, 0};
  }
  return TKey{false, ch};
}

}  // namespace

bool StdinIsTerminal() { return IsConsole(In()); }
bool StdoutIsTerminal() { return IsConsole(Out()); }

bool TerminalSize(int& rows, int& cols) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(Out(), &info) || info.dwMaximumWindowSize.X <= 0 ||
      info.dwMaximumWindowSize.Y <= 0)
    return false;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  cols = info.srWindow.Right - info.srWindow.Left + 1;
  return true;
}

bool ConsoleCursor(int& column, int& row) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(Out(), &info)) return false;
  column = info.dwCursorPosition.X + 1;
  row = info.dwCursorPosition.Y + 1;
  return true;
}

bool ConsoleBufferSize(int& columns, int& rows) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(Out(), &info)) return false;
  columns = info.dwSize.X;
  rows = info.dwSize.Y;
  return true;
}

bool PlaceConsoleCursor(int column, int row) {
  if (column < 1 || row < 1 || column > 0x8000 || row > 0x8000) return false;
  const COORD place{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)};
  return ::SetConsoleCursorPosition(Out(), place) != 0;
}

int WriteStdout(std::string_view data) {
  std::string bytes;
  Utf8ToCodePage(data, StdoutCodePage(), bytes);
  if (!WriteAll(Out(), bytes)) return static_cast<int>(::GetLastError());
  return 0;
}

// The console gets its output code page; redirected output is ANSI text.
uint32_t StdoutCodePage() { return IsConsole(Out()) ? ::GetConsoleOutputCP() : ::GetACP(); }

void RingBell() { ::MessageBeep(MB_OK); }

// Ctrl+C stays with the system; neither mode is set back at the end.
TTerminalMode::TTerminalMode() {
  DWORD mode;
  if (::GetConsoleMode(Out(), &mode)) ::SetConsoleMode(Out(), mode | ENABLE_PROCESSED_OUTPUT);
  if (::GetConsoleMode(In(), &mode)) ::SetConsoleMode(In(), mode | ENABLE_PROCESSED_INPUT);
}
TTerminalMode::~TTerminalMode() = default;

// Editors open windows of their own; the console is never handed over.
TTerminalPause::TTerminalPause() = default;
TTerminalPause::~TTerminalPause() = default;

TKey ReadKey() { return StdinIsTerminal() ? KeyFromConsole() : KeyFromRedirectedInput(); }

bool KeyWaiting() {
  if (!StdinIsTerminal()) return false;
  // A console that feeds its queue from a terminal (wine's) fills it on a
  // wait; a wait of no time asks it to take in what was typed.
  ::WaitForSingleObject(In(), 0);
  DWORD count = 0;
  return ::GetNumberOfConsoleInputEvents(In(), &count) && count > 0;
}

}  // namespace platform

// The progress of a whole run where the terminal or console window keeps it,
// beside the text: the window title and the progress bar of the tab or
// taskbar.
//
// Linux (any terminal on standard output, unless TERM is "dumb"): the old
// title is pushed on the terminal's title stack (CSI 22 ; 0 t) and popped at
// the end (CSI 23 ; 0 t); the title is set with OSC 0, the progress with
// ESC ] 9 ; 4 ; 1 ; <percent> BEL and removed with ESC ] 9 ; 4 ; 0 BEL.
// A terminal that knows none of these ignores them (tmux keeps the title
// stack and the pane title, and swallows the progress sequence). The end
// bytes are also written when a terminating signal ends the process (the
// terminal's and the child clean-up's handlers, or one of this module's own
// where the signal would otherwise end the process unhandled) and at exit().
//
// Windows (a console on standard output): SetConsoleTitleW, with the old
// title from GetConsoleTitleW set back at the end and by the console control
// handler (Ctrl+C, Ctrl+Break, closing the window); the taskbar progress of
// the console window through ITaskbarList3, left out without a word when COM,
// the taskbar or the window is not there; and the progress sequence only in
// Windows Terminal (WT_SESSION set), written with virtual-terminal output
// switched on for that one write, and not at all where the console refuses
// that mode, so that a classic console never shows it as text.
//
// Nothing at all is written when standard output is not a terminal or
// console: redirected output stays plain text. One object at a time shows
// progress; a second one made while another lives does nothing. Made, used
// and destroyed by the main thread.
#pragma once

#include <memory>
#include <string>

namespace platform {

class TRunProgress {
 public:
  TRunProgress();   // remembers the old title
  ~TRunProgress();  // restores the old title and removes the progress bar
  TRunProgress(const TRunProgress&) = delete;
  TRunProgress& operator=(const TRunProgress&) = delete;

  // `title` in UTF-8 (control characters are left out), `percent` 0..100
  // (clamped). Only what changed since the last call is written.
  void Show(const std::string& title, int percent);

 private:
  struct TState;  // each variant's own
  std::unique_ptr<TState> FState;
};

// Writes the end bytes if a TRunProgress shows progress on a terminal, once;
// async-signal-safe. For the handlers of terminating signals.
void RestoreRunProgressOnSignal();
// For the handler of a stop (Ctrl+Z), async-signal-safe: before the process
// stops, the terminal gets its own title back; once it goes on, the progress
// is shown again (whole, with the next Show).
void SuspendRunProgressOnStop();
void ResumeRunProgressAfterStop();

// The byte layout of the sequences, shared by the variants.
std::string TitleSequence(const std::string& title);
std::string ProgressSequence(int percent);
extern const char kProgressRemoved[];
extern const char kTitlePushed[];
extern const char kTitlePopped[];
// String terminator: ends a sequence that a signal cut off in the middle.
extern const char kSequenceEnd[];

// The title without control characters (C0, DEL, C1); malformed UTF-8 bytes
// are left out too.
std::string PlainTitle(const std::string& title);
int ClampPercent(int percent);

}  // namespace platform

// The program's only way to the console: text out, cursor, keys, J/N questions,
// paged output and the beep. Used by the main thread only.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/terminal.h"

namespace sondrel {

constexpr char32_t kEscape = platform::kKeyEscape;
constexpr char32_t kEnter = platform::kKeyEnter;

// The line end of everything the program writes: console, redirected output
// and log file.
constexpr char kZeilenende[] = "\r\n";

// A write to the console failed; it ends the run through the entry's handler.
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(const std::string& message) : std::runtime_error(message) {}
};

// Runs once at start-up, before anything is written.
void InitKonsole();

// True when standard output is no terminal (redirected to a file or pipe).
bool KeineKonsole();
int16_t FensterHoehe();

// Writes the text without line end and flushes; a failed write raises.
void Schreibe(const std::string& text);
// Writes the text followed by CR LF.
void SchreibeZeile(const std::string& text = std::string());

// Cursor position counted from 1: the console's own where it keeps one
// (Windows: rows of its screen buffer as they stood at the start, however
// far it has scrolled since), else lines from the first one the program
// wrote; either way scrolling does not move them. 0 when there is no
// console.
int32_t CursorSpalte();
int32_t CursorZeile();
void SetzeCursor(int32_t spalte, int32_t reihe);

bool TasteVorhanden();
char32_t WarteAufTaste();
bool EscapeGedrueckt();
// In-place J/N prompt; returns 'J', 'N' or `escapeWert`.
char32_t FrageJN(const std::string& erlaubt, char32_t vorgabe, char32_t escapeWert);
void SchreibeSeitenweise(const std::string& text, int32_t& zeilenzaehler);

// The system's default beep; never written into redirected output.
void Piep();

}  // namespace sondrel

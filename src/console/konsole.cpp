#include "console/konsole.h"

#include <algorithm>
#include <system_error>

#include "console/cursorspur.h"
#include "console/sichtbar.h"
#include "platform/terminal.h"
#include "platform/unicode.h"

namespace sondrel {
namespace {

constexpr char kPausenText[] = "Taste drücken zum Fortsetzen...";

// Set once by InitKonsole. A console that keeps the cursor (Windows) is asked
// for it; on a terminal it is followed from what was written, never asked
// for as a screen row: rows move when the screen scrolls. The rows of such a
// console are counted from its buffer's first row when the program began:
// `Verschoben` says how far the buffer has scrolled since.
struct TKonsole {
  bool OhneKonsole = true;
  bool EigenerCursor = false;
  int16_t Hoehe = 0;
  TCursorSpur Spur;
  int32_t Verschoben = 0;
};

TKonsole& K() {
  static TKonsole konsole;
  return konsole;
}

void Ausgeben(const std::string& bytes) {
  int err = platform::WriteStdout(bytes);
  if (err != 0) throw EInOutError(std::generic_category().message(err));
}

std::string Zeichen(char32_t c) {
  std::string s;
  platform::AppendUtf8(s, c);
  return s;
}

// How many rows the console's buffer scrolled while `text` was written from
// (`spalte`, `zeile`): it scrolls only when the cursor would leave its last
// row, so only there is the text followed to see where the cursor would be.
int32_t Verschiebung(int32_t spalte, int32_t zeile, const std::string& text) {
  int breite = 0, hoehe = 0, jetztSpalte = 0, jetztZeile = 0;
  if (!platform::ConsoleBufferSize(breite, hoehe) ||
      !platform::ConsoleCursor(jetztSpalte, jetztZeile) || jetztZeile < hoehe)
    return 0;
  TCursorSpur spur(breite, TCursorSpur::TUmbruch::Sofort);
  spur.Setze(spalte, zeile);
  spur.Verfolge(text);
  return std::max(0, spur.Zeile() - jetztZeile);
}

}  // namespace

void InitKonsole() {
  TKonsole& k = K();
  int zeilen = 0, spalten = 0;
  // The size is asked for only on a terminal; a failed query or an empty size counts as no
  // console.
  k.OhneKonsole = !platform::StdoutIsTerminal() || !platform::TerminalSize(zeilen, spalten) ||
                  zeilen <= 0 || spalten <= 0;
  // Capped before narrowing: a larger value could turn negative in int16_t and make paging pause
  // at every text.
  k.Hoehe = k.OhneKonsole ? 0 : static_cast<int16_t>(std::min(zeilen, 0x7FFF));
  k.Spur = TCursorSpur(k.OhneKonsole ? 0 : spalten);
  int spalte = 0, zeile = 0;
  // Only the success of the query matters here; the position itself is dropped.
  k.EigenerCursor = !k.OhneKonsole && platform::ConsoleCursor(spalte, zeile);
}

bool KeineKonsole() { return K().OhneKonsole; }
int16_t FensterHoehe() { return K().Hoehe; }

// What the code page of the console (or of redirected output) lacks is
// written so that it can still be told.
void Schreibe(const std::string& text) {
  const std::string darstellbar = SichtbarIn(text, platform::StdoutCodePage());
  TKonsole& k = K();
  int spalte = 0, zeile = 0;
  const bool vorher = k.EigenerCursor && platform::ConsoleCursor(spalte, zeile);
  Ausgeben(darstellbar);
  if (vorher) {
    k.Verschoben += Verschiebung(spalte, zeile, darstellbar);
  } else if (!k.OhneKonsole && !k.EigenerCursor) {
    k.Spur.Verfolge(darstellbar);
  }
}

void SchreibeZeile(const std::string& text) { Schreibe(text + kZeilenende); }

int32_t CursorSpalte() {
  int spalte = 0, zeile = 0;
  if (K().EigenerCursor) return platform::ConsoleCursor(spalte, zeile) ? spalte : 0;
  return K().OhneKonsole ? 0 : K().Spur.Spalte();
}

int32_t CursorZeile() {
  int spalte = 0, zeile = 0;
  if (K().EigenerCursor) return platform::ConsoleCursor(spalte, zeile) ? zeile + K().Verschoben : 0;
  return K().OhneKonsole ? 0 : K().Spur.Zeile();
}

void SetzeCursor(int32_t spalte, int32_t reihe) {
  TKonsole& k = K();
  if (k.OhneKonsole || spalte < 1 || reihe < 1) return;
  if (k.EigenerCursor) {
    // A row scrolled out of the buffer is gone: the move fails quietly.
    platform::PlaceConsoleCursor(spalte, reihe - k.Verschoben);
    return;
  }
  try {
    Ausgeben(k.Spur.BewegeZu(spalte, reihe));
  } catch (const EInOutError&) {
    // a failed cursor move is not worth a report
  }
}

bool TasteVorhanden() { return platform::KeyWaiting(); }

char32_t WarteAufTaste() {
  for (;;) {
    platform::TKey key = platform::ReadKey();
    if (key.end) return kEscape;  // nothing more will come: no question may hang
    // Keys that carry no character are skipped.
    if (key.ch != 0) return key.ch;
  }
}

bool EscapeGedrueckt() {
  bool gefunden = false;
  // Keys before the first Escape are discarded; those after it stay waiting for the question that
  // follows.
  while (!gefunden && TasteVorhanden()) {
    platform::TKey key = platform::ReadKey();
    if (key.end) break;
    gefunden = key.ch == kEscape;
  }
  return gefunden;
}

char32_t FrageJN(const std::string& erlaubt, char32_t vorgabe, char32_t escapeWert) {
  std::u32string zulaessig = platform::Utf8ToUtf32(erlaubt);
  for (char32_t& c : zulaessig) c = platform::ToUpperCase(c);
  char32_t aktuell = platform::ToUpperCase(vorgabe);
  escapeWert = platform::ToUpperCase(escapeWert);
  int32_t spalte = CursorSpalte();
  int32_t zeile = CursorZeile();
  Schreibe(Zeichen(aktuell));
  // Puts the cursor back onto the letter, so that the next choice overwrites it.
  SetzeCursor(spalte, zeile);
  for (;;) {
    char32_t taste = platform::ToUpperCase(WarteAufTaste());
    if (taste == kEnter) {
      // Enter confirms the letter shown, but only if it is allowed; otherwise the wait goes on.
      if (zulaessig.find(aktuell) != std::u32string::npos) return aktuell;
    } else if (taste == kEscape) {
      // Returned even when it is not among the allowed letters; the end of input arrives here too,
      // as WarteAufTaste reports it as Escape.
      return escapeWert;
    } else if (zulaessig.find(taste) != std::u32string::npos) {
      aktuell = taste;
      Schreibe(Zeichen(aktuell));
      SetzeCursor(spalte, zeile);
    }
  }
}

void SchreibeSeitenweise(const std::string& text, int32_t& zeilenzaehler) {
  int32_t paare = 0;
  // sizeof counts the closing NUL, so the search resumes two bytes after each CR LF found.
  for (size_t pos = text.find(kZeilenende); pos != std::string::npos;
       pos = text.find(kZeilenende, pos + sizeof kZeilenende - 1))
    ++paare;
  zeilenzaehler += paare + 1;
  // The text's own lines are counted before it is written: at height 25 and a counter of 21, a
  // text with one CR LF reaches 23 and pauses first.
  if (!K().OhneKonsole && zeilenzaehler >= K().Hoehe - 2) {
    Schreibe(kPausenText);
    WarteAufTaste();
    Schreibe(kZeilenende);
    // A new page begins with this text, so only its lines count.
    zeilenzaehler = paare + 1;
  }
  SchreibeZeile(text);
}

void Piep() { platform::RingBell(); }

}  // namespace sondrel

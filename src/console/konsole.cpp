#include "console/konsole.h"

#include <algorithm>
#include <system_error>

#include "platform/terminal.h"
#include "platform/unicode.h"

namespace sondrel {
namespace {

constexpr char kPausenText[] = "Taste drücken zum Fortsetzen...";

// Set once by InitKonsole. Where the terminal cannot be asked for the cursor
// (standard input is no terminal, or no answer came), the module follows the
// cursor itself from what it wrote.
struct TKonsole {
  bool keineKonsole = true;
  int16_t fensterHoehe = 0;
  int fensterBreite = 0;
  bool cursorAbfragbar = false;
  int32_t spalte = 1;
  int32_t zeile = 1;
};

TKonsole& K() {
  static TKonsole konsole;
  return konsole;
}

void Ausgeben(const std::string& bytes) {
  int err = platform::WriteStdout(bytes);
  if (err != 0) throw EInOutError(std::generic_category().message(err));
}

void VerfolgeCursor(const std::string& text) {
  TKonsole& k = K();
  for (char32_t c : platform::Utf8ToUtf32(text)) {
    if (c == '\r') {
      k.spalte = 1;
    } else if (c == '\n') {
      ++k.zeile;
      k.spalte = 1;  // the terminal turns LF into CR LF
    } else if (c >= 0x20) {
      if (k.fensterBreite > 0 && k.spalte > k.fensterBreite) {
        ++k.zeile;
        k.spalte = 1;
      }
      ++k.spalte;
    }
  }
}

bool FrageCursor(int32_t& zeile, int32_t& spalte) {
  TKonsole& k = K();
  if (!k.cursorAbfragbar) return false;
  int r = 0, c = 0;
  if (!platform::QueryCursor(r, c)) {
    k.cursorAbfragbar = false;  // no answer now, none later either
    return false;
  }
  zeile = r;
  spalte = c;
  return true;
}

std::string Zeichen(char32_t c) {
  std::string s;
  platform::AppendUtf8(s, c);
  return s;
}

}  // namespace

void InitKonsole() {
  TKonsole& k = K();
  int zeilen = 0, spalten = 0;
  k.keineKonsole = !platform::StdoutIsTerminal() || !platform::TerminalSize(zeilen, spalten) ||
                   zeilen <= 0 || spalten <= 0;
  k.fensterHoehe = k.keineKonsole ? 0 : static_cast<int16_t>(std::min(zeilen, 0x7FFF));
  k.fensterBreite = k.keineKonsole ? 0 : spalten;
  // Where the cursor cannot be asked for after all, the first query says so.
  k.cursorAbfragbar = !k.keineKonsole;
}

bool KeineKonsole() { return K().keineKonsole; }
int16_t FensterHoehe() { return K().fensterHoehe; }

void Schreibe(const std::string& text) {
  Ausgeben(text);
  if (!K().keineKonsole) VerfolgeCursor(text);
}

void SchreibeZeile(const std::string& text) { Schreibe(text + kZeilenende); }

int32_t CursorSpalte() {
  if (K().keineKonsole) return 0;
  int32_t zeile, spalte;
  return FrageCursor(zeile, spalte) ? spalte : K().spalte;
}

int32_t CursorZeile() {
  if (K().keineKonsole) return 0;
  int32_t zeile, spalte;
  return FrageCursor(zeile, spalte) ? zeile : K().zeile;
}

void SetzeCursor(int32_t spalte, int32_t reihe) {
  TKonsole& k = K();
  if (k.keineKonsole || spalte < 1 || reihe < 1) return;
  if (k.cursorAbfragbar) {
    if (platform::SetCursor(reihe, spalte)) {
      k.spalte = spalte;
      k.zeile = reihe;
    }
    return;
  }
  // Relative moves from the followed position: the screen's own line
  // numbers are unknown here.
  std::string folge;
  if (reihe < k.zeile) folge += "\x1b[" + std::to_string(k.zeile - reihe) + "A";
  if (reihe > k.zeile) folge += "\x1b[" + std::to_string(reihe - k.zeile) + "B";
  folge += "\r";
  if (spalte > 1) folge += "\x1b[" + std::to_string(spalte - 1) + "C";
  try {
    Ausgeben(folge);
  } catch (const EInOutError&) {
    return;  // a failed cursor move is not worth a report
  }
  k.spalte = spalte;
  k.zeile = reihe;
}

bool TasteVorhanden() { return platform::KeyWaiting(); }

char32_t WarteAufTaste() {
  for (;;) {
    platform::TKey key = platform::ReadKey();
    if (key.end) return kEscape;  // nothing more will come: no question may hang
    if (key.ch != 0) return key.ch;
  }
}

bool EscapeGedrueckt() {
  bool gefunden = false;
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
  SetzeCursor(spalte, zeile);
  for (;;) {
    char32_t taste = platform::ToUpperCase(WarteAufTaste());
    if (taste == kEnter) {
      if (zulaessig.find(aktuell) != std::u32string::npos) return aktuell;
    } else if (taste == kEscape) {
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
  for (size_t pos = text.find(kZeilenende); pos != std::string::npos;
       pos = text.find(kZeilenende, pos + sizeof kZeilenende - 1))
    ++paare;
  zeilenzaehler += paare + 1;
  if (!K().keineKonsole && zeilenzaehler >= K().fensterHoehe - 2) {
    Schreibe(kPausenText);
    WarteAufTaste();
    Schreibe(kZeilenende);
    zeilenzaehler = paare + 1;
  }
  SchreibeZeile(text);
}

void Piep() { platform::RingBell(); }

}  // namespace sondrel

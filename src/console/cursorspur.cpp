#include "console/cursorspur.h"

#include "platform/unicode.h"

namespace sondrel {
namespace {

constexpr int32_t kTabulator = 8;

}  // namespace

void TCursorSpur::Verfolge(const std::string& text) {
  for (char32_t c : platform::Utf8ToUtf32(text)) Zeichen(c);
}

void TCursorSpur::Zeichen(char32_t c) {
  if (c == '\r') {
    FSpalte = 1;
    FUmbruchOffen = false;
  } else if (c == '\n') {
    ++FZeile;  // the terminal turns LF into CR LF
    FSpalte = 1;
    FUmbruchOffen = false;
  } else if (c == '\t') {
    FSpalte = ((FSpalte - 1) / kTabulator + 1) * kTabulator + 1;
    if (FBreite > 0 && FSpalte > FBreite) FSpalte = FBreite;
    FUmbruchOffen = false;
  } else if (c >= 0x20 && c != 0x7F) {
    const int32_t breite = platform::DisplayWidth(c);
    if (breite == 0) return;
    // A wide character that does not fit into the rest of the line goes
    // whole to the next one.
    if (FUmbruchOffen || (FBreite > 1 && FSpalte + breite - 1 > FBreite)) {
      ++FZeile;
      FSpalte = 1;
      FUmbruchOffen = false;
    }
    const int32_t ende = FSpalte + breite - 1;
    if (FBreite > 0 && ende >= FBreite && FSofort) {
      ++FZeile;
      FSpalte = 1;
    } else if (FBreite > 0 && ende >= FBreite) {
      FSpalte = FBreite;
      FUmbruchOffen = true;
    } else {
      FSpalte = ende + 1;
    }
  }
}

std::string TCursorSpur::BewegeZu(int32_t spalte, int32_t zeile) {
  std::string folge;
  // The cursor stands in FZeile even while a wrap is pending.
  if (zeile < FZeile) folge += "\x1b[" + std::to_string(FZeile - zeile) + "A";
  // Down by line feeds: they scroll where the line is not on the screen yet.
  if (zeile > FZeile) folge.append(static_cast<size_t>(zeile - FZeile), '\n');
  folge += "\r";
  if (spalte > 1) folge += "\x1b[" + std::to_string(spalte - 1) + "C";
  Setze(spalte, zeile);
  return folge;
}

void TCursorSpur::Setze(int32_t spalte, int32_t zeile) {
  FSpalte = spalte;
  FZeile = zeile;
  FUmbruchOffen = false;
}

}  // namespace sondrel

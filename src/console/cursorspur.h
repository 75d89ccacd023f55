// Follows the cursor of a terminal from what the program writes, so that a
// letter or a figure can be overwritten in place at any width: lines are
// counted from the first one written (scrolling does not move them), and a
// character written into the last column leaves the cursor there until the
// next character wraps it, as terminals do.
#pragma once

#include <cstdint>
#include <string>

namespace sondrel {

class TCursorSpur {
 public:
  // How a character written into the last column leaves the cursor: there,
  // until the next character wraps it (terminals), or at once on the next
  // line (the Windows console, which scrolls then when that was its last).
  enum class TUmbruch { Verzoegert, Sofort };

  // `breite`: columns of the terminal; 0 for a line without end.
  explicit TCursorSpur(int32_t breite = 0, TUmbruch umbruch = TUmbruch::Verzoegert)
      : FBreite(breite), FSofort(umbruch == TUmbruch::Sofort) {}

  void Verfolge(const std::string& text);
  // Where the next character will stand (counted from 1).
  int32_t Spalte() const { return FUmbruchOffen ? 1 : FSpalte; }
  int32_t Zeile() const { return FUmbruchOffen ? FZeile + 1 : FZeile; }
  // The control sequence that moves the cursor there by relative steps; the
  // followed position is then that place.
  std::string BewegeZu(int32_t spalte, int32_t zeile);
  // Follows on from this place.
  void Setze(int32_t spalte, int32_t zeile);

 private:
  void Zeichen(char32_t c);
  int32_t FBreite;
  bool FSofort;
  int32_t FSpalte = 1;
  int32_t FZeile = 1;
  bool FUmbruchOffen = false;
};

}  // namespace sondrel

// The whole run's progress in the window title: while the walk plans, the
// files found so far; while the queue converts, the files done of the files
// to convert, the share of the playing time and the time left, estimated
// from the encoding speed of this run. Nothing of it reaches the screen's
// text, redirected output or the log; the old title is back when the object
// goes (and on Ctrl+C and the other terminating signals).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "console/restzeit.h"
#include "platform/window_title.h"

namespace sondrel {

class TWarteschlange;

class TLaufanzeige {
 public:
  // `programm`: the name the title begins with.
  explicit TLaufanzeige(std::string programm);

  // While the walk plans: `gefunden` files so far (shown a few times a
  // second at most).
  void Plane(int32_t gefunden);
  // While the queue converts: its figures now.
  void Zeige(const TWarteschlange& schlange);

 private:
  using TUhr = std::chrono::steady_clock;

  platform::TRunProgress FTitel;
  TRestzeitSchaetzung FSchaetzung;
  std::string FProgramm;
  std::optional<TUhr::time_point> FBeginn;  // when the first conversion started
  TUhr::time_point FGeplant;                // when the walk's figure was last shown
};

}  // namespace sondrel

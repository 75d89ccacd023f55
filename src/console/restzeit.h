// The time a run still needs, estimated from the encoding speed measured so
// far in this run: the playing time converted per second of wall time, with
// every conversion that ran side by side in it. The speed is taken as of the
// last progress, and the wall time since then counts as work done, so that
// progress that comes in lumps (a whole file at a time) does not make the
// figure saw up and down. Fed with figures, not with a clock, so that it can
// be followed step by step.
#pragma once

#include <optional>

namespace sondrel {

class TRestzeitSchaetzung {
 public:
  // `wandSekunden`: wall time since the conversions began; `fertigSekunden`
  // and `gesamtSekunden`: playing time converted so far (the running
  // conversions' share included, if known) and to convert in all. Returns
  // the seconds left, or nullopt while there is nothing to go by yet: until
  // playing time has been converted after kMindestWandzeit. Once shown,
  // the figure counts down with the wall time and moves towards each new
  // measurement gently (over about kGlaettung seconds), so a jerky progress
  // does not make it jump; it is 0 once everything is converted.
  std::optional<double> Schaetze(double wandSekunden, double fertigSekunden, double gesamtSekunden);

  static constexpr double kMindestWandzeit = 5;
  static constexpr double kGlaettung = 20;

 private:
  std::optional<double> FAnzeige;
  double FZuletzt = 0;         // wall time of the last figure
  double FFertigGemessen = 0;  // the most playing time converted so far
  double FWandGemessen = 0;    // and the wall time it was reported at
};

}  // namespace sondrel

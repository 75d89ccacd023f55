// What became of one conversion of the run, as the batch counted it: for
// the run's report, which tells it per file to a script.
#pragma once

#include <string>

namespace sondrel {

struct TKonvertierungsergebnis {
  enum class TArt {
    Offen,           // not counted: never started, or stopped by a cancel
    Konvertiert,     // converted
    Behalten,        // -F kept the output an earlier run completed
    Fehlgeschlagen,  // counted as an error
  };
  TArt Art = TArt::Offen;
  // Why, for a script: "folder_not_created", "into_input_tree",
  // "output_taken", "input_missing", "conversion_failed"; for a copy whose
  // tags could not all be carried over "tags_incomplete"; empty otherwise.
  std::string Grund;
  // The line it added to the log; empty when none.
  std::string Zeile;
};

}  // namespace sondrel

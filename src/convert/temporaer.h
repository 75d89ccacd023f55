// The file the encoder writes to until its output is complete:
// ".sondrel-<n>.tmp" in the output's folder. Its name is short whatever the
// output's name, never taken for an MP3 file by a later walk, hidden, and
// made exclusively, so that runs side by side never share one.
#pragma once

#include <string>

#include "platform/files.h"

namespace sondrel {

class TTemporaerDatei {
 public:
  // Makes the first free name in `ordner` (ending in the delimiter); false,
  // with ErrorCode() set, when none can be made.
  bool LegeAn(const std::string& ordner);
  const std::string& Name() const { return FName; }
  int ErrorCode() const { return FDatei.ErrorCode(); }
  // True when LegeAn failed because the folder takes no new file for lack
  // of permission.
  bool Verweigert() const { return FDatei.Denied(); }
  // Lets go of the file before it is renamed or deleted; from then on a
  // rerun's EntferneReste may take it.
  void Freigeben() { FDatei.Release(); }

 private:
  platform::THeldFile FDatei;
  std::string FName;
};

// True for the names TTemporaerDatei gives.
bool IstTemporaerName(const std::string& name);

// Removes from `ordner` what a run that was killed left there: temporaries
// that no running sondrel holds. A folder that does not exist is left alone.
void EntferneReste(const std::string& ordner);

}  // namespace sondrel

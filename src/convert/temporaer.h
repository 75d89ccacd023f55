// The file the encoder writes to until its output is complete:
// ".sondrel-<16 hexadecimal digits>.tmp" in the output's folder. Its name is
// short whatever the output's name, never taken for an MP3 file by a later
// walk, hidden, and made exclusively, so that runs side by side never share
// one. The digits are a random number and a check of it: a file of the
// user's that is named like a temporary of an older kind, or by hand, does
// not carry them, and the clean-up of a later run leaves it alone.
#pragma once

#include <string>

#include "platform/held_file.h"

namespace sondrel {

class TTemporaerDatei {
 public:
  // Makes a new name in `ordner` (ending in the delimiter); false, with
  // ErrorCode() set, when none can be made.
  bool LegeAn(const std::string& ordner);
  const std::string& Name() const { return FName; }
  int ErrorCode() const { return FDatei.ErrorCode(); }
  // True when LegeAn failed because the folder takes no new file for lack
  // of permission.
  bool Verweigert() const { return FDatei.Denied(); }
  // Gives the finished file the output's name, still held: the clean-up
  // of another run starting meanwhile cannot take it. False when it cannot
  // be renamed.
  bool BenenneUm(const std::string& ausgabe);
  // Removes the file while it is held.
  bool Entferne() { return FDatei.Remove(); }
  // Lets go of the file; from then on a later run's EntferneReste may take
  // it, were it still there.
  void Freigeben() { FDatei.Release(); }

 private:
  platform::THeldFile FDatei;
  std::string FName;
};

// True for the names TTemporaerDatei gives, their check included.
bool IstTemporaerName(const std::string& name);

// Removes from `ordner` what a run that was killed left there: temporaries
// that no running sondrel holds, of the calling user's own, under a name
// with its check. A folder that does not exist is left alone.
void EntferneReste(const std::string& ordner);

}  // namespace sondrel

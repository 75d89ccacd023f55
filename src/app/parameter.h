// The command line: its split into folder arguments and switches, and its
// evaluation into the run settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/conventions.h"

namespace sondrel {

constexpr char kSchalterzeichen = platform::kSwitchChar;

class TParamClass {
 public:
  // `argumente` are the process arguments behind the program path. Each is
  // trimmed, dropped when empty and cut at every '|' into its non-empty
  // pieces; a piece that begins with one of `parameterzeichen` is a switch,
  // any other a file argument. With `parameterInGbS` a switch's second
  // character is made upper case.
  TParamClass(const std::vector<std::string>& argumente, const std::string& parameterzeichen,
              bool parameterInGbS);

  // Counted from 1; empty when out of range.
  std::string GetDateien(int32_t index) const;
  std::string GetParameter(int32_t index) const;
  int32_t AnzDateien() const { return static_cast<int32_t>(FDateien.size()); }
  int32_t AnzParameter() const { return static_cast<int32_t>(FParameter.size()); }

 private:
  void Einordnen(const std::string& element, const std::string& parameterzeichen,
                 bool parameterInGbS);

  std::vector<std::string> FDateien;
  std::vector<std::string> FParameter;
};

// Checks the command line and sets Inordner, Outordner, Logdatei,
// Ordnerebene and Gleichzeitig. True when the run may start; false after the help or after
// exactly one message.
bool WerteParameterAus(const std::vector<std::string>& argumente);

// Checked again once the walk has taken the folders of the input tree
// (Inordnerbaum): the output folder or the log may reach one of them in a
// way no path shows (a bind mount of a folder inside the input). False,
// after the message, when the run may not go on.
bool OrteNachDerSucheErlaubt();

// The folder level from the characters behind "-O" (only the next two count).
int32_t LeseOrdnerebene(const std::string& schalter);

// The number of conversions at once from "-J:n" (n = 1..64); false, with
// `anzahl` untouched, for anything else.
bool LeseGleichzeitig(const std::string& schalter, int32_t& anzahl);

}  // namespace sondrel

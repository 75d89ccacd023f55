// The run's report (-R:Datei) for scripts: JSON lines, one for each *.mp3
// entry the walk counted with what became of it, then one summary, so that
// what a run did can be told without reading the screen's German.
#pragma once

#include <string>
#include <vector>

#include "inventory/plan.h"

namespace sondrel {

// How a run ended, as the exit status tells it with -X (always 0 without).
enum class TLaufende : int {
  Erfolgreich = 0,  // every file converted, kept or conforming
  Fehler = 1,       // files that failed or could not be identified
  Abgelehnt = 2,    // the command line or the folders were refused
  Abgebrochen = 3,  // cancelled by the user
};

// The version of the report's layout, in "schema" of every line.
constexpr int kBerichtSchema = 1;
// The extension a report's name gets when it has none.
constexpr char kBerichtEndung[] = ".jsonl";

// Why no report can be written at Berichtsdatei, as the message to show;
// "" when it can. The same places as for the log are refused, and the log
// itself.
std::string BerichtVerbot();
// Only OrtVerbot of Berichtsdatei, as LogdateiVerbot is of the log; "" when
// no report is asked for.
std::string BerichtOrtVerbot();

// What the report tells of one run.
struct TBerichtsinhalt {
  // The walk's plan, carried out or only shown; null when the run ended
  // before its walk (its summary is then all the report holds).
  const TPlan* Plan = nullptr;
  // With -V: the plan only; by the conversions' numbers those -F would keep.
  bool Vorschau = false;
  std::vector<bool> Behalten;
  TLaufende Ende = TLaufende::Erfolgreich;
  double Sekunden = 0;
  // The first line the encoder prints for -version; "" when none.
  std::string EncoderVersion;
};

// The report's text: a line for each entry, then the summary, each ending
// in LF. Reads the settings and counters of the run state.
std::string BerichtText(const TBerichtsinhalt& inhalt);

// The first line the encoder `programm` prints when asked for its version;
// "" when it prints none within a few seconds.
std::string EncoderVersion(const std::string& programm);

// Writes the report to Berichtsdatei, whole: it is built beside its place
// and put there in one step, so that the name shows the old report, or
// none, or the new one, never a part. Tells it on the screen as the log's
// saving is told. True when it was written.
bool SpeichereBericht(TBerichtsinhalt inhalt);

}  // namespace sondrel

// Going on with a stopped run (-F): an output that an earlier run completed
// is kept and counted as converted instead of being converted again.
#pragma once

#include <cstdint>
#include <string>

#include "convert/konvertierung.h"

namespace sondrel {

// True when `outdatei` is a file at `bitrate`/`samplerate` holding a
// complete stream (every frame whole, as many as its Info header counts),
// not older than `indatei` and made from it as it is now (StammtVon): the
// same test for the preview and the run.
bool AusgabeFertig(const std::string& indatei, const std::string& outdatei, int32_t bitrate,
                   int32_t samplerate);

// True when `outdatei` is a file not older than `indatei`: all that can be
// told without reading it.
bool AusgabeVermutlichFertig(const std::string& indatei, const std::string& outdatei);

// What each worker runs with -F: a completed output is kept, counted as
// converted and taken as this run's output; any other file is converted.
int32_t KonvertiereFallsNoetig(TThreadParams& params);

}  // namespace sondrel

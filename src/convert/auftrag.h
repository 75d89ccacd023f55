// One conversion of the run's plan in plain terms: which file becomes which,
// at what rates. The plan (inventory/) makes them; the queue runs them.
#pragma once

#include <cstdint>
#include <string>

namespace sondrel {

struct TAuftrag {
  std::string Indatei;
  std::string Outdatei;
  // The group's target, kbit/s and Hz.
  int32_t Bitrate = 0;
  int32_t Samplerate = 0;
  // What the input has now.
  int32_t QuellBitrate = 0;
  int32_t QuellSamplerate = 0;
  // Playing time in whole seconds, as the probe estimates it, and the
  // input's size in bytes.
  int32_t Dauer = 0;
  int64_t Groesse = 0;
  // The input's name was a link when the plan was made: only then may it be
  // one when it is converted.
  bool EingabeVerweis = false;
};

}  // namespace sondrel

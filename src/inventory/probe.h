// Reads the bit rate and sample rate of an MP3 file's audio stream.
#pragma once

#include <cstdint>
#include <string>

namespace sondrel {

// True when the file holds a recognised MPEG audio stream; never throws.
bool ProbeMp3(const std::string& path, int32_t& bitrate, int32_t& samplerate);

}  // namespace sondrel

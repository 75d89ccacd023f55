// The bit rate the encoder makes of a group's target. A target is what the
// group's files have, and a VBR average or a Layer I/II rate is no Layer III
// rate: the encoder would make a rate of its own choosing instead.
#pragma once

#include <cstdint>

namespace sondrel {

// The Layer III rate the encoder is asked for, for a target of `bitrate`
// kbit/s at `samplerate` Hz: the lowest rate it makes at that sample rate
// that is not below the target, or its highest one when the target lies
// above them all. `bitrate` itself for a sample rate of no MPEG version.
int32_t EncoderBitrate(int32_t bitrate, int32_t samplerate);

}  // namespace sondrel

// The frames that follow one another from a position on: a walk from header
// to header, as far as the frames hold together.
#pragma once

#include <cstdint>

#include "mpeg/mpeg_header.h"
#include "platform/stream.h"

namespace rillwerk {

struct TFrameRun {
  int32_t frames = 0;  // frames walked
  int64_t end = 0;     // where the walk stopped: `end`, or a frame cut or broken there
};

// Walks from `from` while each header is valid, of the version, layer and
// sample rate of `like`, and its frame ends at `end` or before. Raises
// EStreamError.
TFrameRun RunOfFrames(platform::TStream& stream, int64_t from, int64_t end,
                      const TMpegFrameHeader& like);

// Both headers valid and of one version, layer and sample rate: frames of
// one stream.
bool SameStream(const TMpegFrameHeader& a, const TMpegFrameHeader& b);

// The header at `position`; an invalid one where the stream holds no four
// bytes there. Raises EStreamError.
TMpegFrameHeader HeaderAt(platform::TStream& stream, int64_t position);

}  // namespace rillwerk

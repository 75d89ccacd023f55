// Where the audio of an MPEG stream ends: in front of the tags that files
// carry behind their audio (ID3v1, APEv1/APEv2, Lyrics3 v1 and v2, an
// ID3v2.4 tag with a footer), in any order and number.
#pragma once

#include <cstdint>

#include "platform/stream.h"

namespace rillwerk {

// The position where the tags at the end of the stream begin; the stream's
// size when it ends in none. A tag that would begin before `audioStart`
// (behind an ID3v2 tag at the front, or where a search starts) is not
// taken for one. Leaves the stream at no particular position; raises
// EStreamError.
int64_t AudioEnd(platform::TStream& stream, int64_t audioStart);

}  // namespace rillwerk

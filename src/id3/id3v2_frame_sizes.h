// Which way the frame sizes of a version 3 or 4 tag are coded: as the
// version says, or the other way round, as some taggers write them (plain
// numbers in version 4, synchsafe ones in version 3). And what counts as
// the padding behind the frames.
#pragma once

#include <cstdint>

#include "platform/stream.h"

namespace rillwerk {

// Whether the frames of `body` (a tag body of `majorVersion`, from its
// position on) are to be read with their sizes coded the other way. Only
// when that reading is plainly the right one: it keeps to frame IDs and
// ends exactly at the end of the body or at its padding, it reads more
// frames whole than the version's reading, and the version's reading does
// not end so itself. In version 4 also never when the version's reading
// keeps to frame IDs up to a last frame cut by the end of the tag: that is
// a tag size a few bytes short, not plain sizes. False for version 2,
// whose 3-byte IDs no 4-byte walk keeps to. The body's position is left as
// it was.
bool FrameSizesSwapped(platform::TStream& body, uint8_t majorVersion);

// Whether everything from `from` to the end of `body` is zero bytes (also
// when nothing is left). The body's position is left as it was.
bool IsPadding(platform::TStream& body, int64_t from);

}  // namespace rillwerk

#include "id3/id3v2_frame_sizes.h"

#include <algorithm>
#include <array>
#include <string>

#include "id3/id3_bytes.h"
#include "id3/id3v2_frame_ids.h"

namespace rillwerk {
namespace {

// Frame header of versions 3 and 4: ID, size, two flag bytes.
constexpr size_t kFrameIDSize = 4;
constexpr size_t kFrameHeaderSize = 10;
constexpr size_t kPaddingChunk = 1024;

// Where a walk from frame to frame ends, its sizes read one way.
struct TWalk {
  int whole = 0;         // frames that end within the body
  bool fits = false;     // ends exactly at the body's end or at its padding
  bool cutLast = false;  // its last frame runs past the end of the body
};

TWalk Walk(platform::TStream& body, int64_t start, uint8_t majorVersion, bool synchsafe) {
  TWalk walk;
  const int64_t end = body.GetSize();
  int64_t p = start;
  while (p < end) {
    uint8_t h[kFrameHeaderSize] = {};
    body.SetPosition(p);
    const size_t got = body.Read(h, kFrameHeaderSize);
    if (h[0] == 0) {
      walk.fits = IsPadding(body, p);
      return walk;
    }
    const std::string id(h, h + kFrameIDSize);
    if (got < kFrameHeaderSize || !IsValidFrameID(id, majorVersion)) return walk;
    const uint8_t* size = h + kFrameIDSize;
    const int64_t next = p + static_cast<int64_t>(kFrameHeaderSize) +
                         (synchsafe ? DecodeSynchsafeSum(size) : DecodeBigEndian32(size));
    if (next > end) {
      walk.cutLast = true;
      return walk;
    }
    ++walk.whole;
    p = next;
  }
  walk.fits = true;
  return walk;
}

}  // namespace

bool FrameSizesSwapped(platform::TStream& body, uint8_t majorVersion) {
  const bool synchsafe = majorVersion == 4;
  const int64_t start = body.GetPosition();
  const TWalk proper = Walk(body, start, majorVersion, synchsafe);
  // Plain sizes read as synchsafe fall short, into a frame's bytes, which
  // seldom look like frame IDs: a version 4 walk that keeps to IDs up to a
  // cut last frame shows a tag size a few bytes short instead. Synchsafe
  // sizes read plain overshoot, so in version 3 a cut last frame is just
  // what they look like.
  bool swapped = !proper.fits && !(majorVersion == 4 && proper.cutLast);
  if (swapped) {
    const TWalk other = Walk(body, start, majorVersion, !synchsafe);
    swapped = other.fits && other.whole > proper.whole;
  }
  body.SetPosition(start);
  return swapped;
}

bool IsPadding(platform::TStream& body, int64_t from) {
  const int64_t start = body.GetPosition();
  body.SetPosition(from);
  std::array<uint8_t, kPaddingChunk> chunk;
  bool zero = true;
  while (zero) {
    const size_t got = body.Read(chunk.data(), chunk.size());
    if (got == 0) break;
    zero = std::all_of(chunk.begin(), chunk.begin() + static_cast<long>(got),
                       [](uint8_t b) { return b == 0; });
  }
  body.SetPosition(start);
  return zero;
}

}  // namespace rillwerk

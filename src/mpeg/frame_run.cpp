/*
 * Walks by reading four header bytes, adding the frame length they give and reading again there;
 * frame bodies stay unread.
 */
#include "mpeg/frame_run.h"

namespace rillwerk {

bool SameStream(const TMpegFrameHeader& a, const TMpegFrameHeader& b) {
  return a.valid && b.valid && a.version == b.version && a.layer == b.layer &&
         a.samplerate == b.samplerate;
}

TMpegFrameHeader HeaderAt(platform::TStream& stream, int64_t position) {
  uint8_t bytes[kMpegHeaderSize] = {};
  stream.SetPosition(position);
  if (stream.Read(bytes, sizeof bytes) != sizeof bytes) return {};
  return DecodeHeader(bytes, 0);
}

TFrameRun RunOfFrames(platform::TStream& stream, int64_t from, int64_t end,
                      const TMpegFrameHeader& like) {
  TFrameRun run;
  int64_t p = from;
  while (p < end) {
    const TMpegFrameHeader header = HeaderAt(stream, p);
    // A frame ending exactly at `end` still counts. On a break p has not moved, so run.end is the
    // start of the failing frame.
    if (!SameStream(header, like) || p + header.framelength > end) break;
    p += header.framelength;
    ++run.frames;
  }
  run.end = p;
  return run;
}

}  // namespace rillwerk

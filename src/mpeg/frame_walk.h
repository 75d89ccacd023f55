// A walk over every frame of an MPEG audio stream, from the first frame the
// search confirms to the end of the audio: whether the stream is complete,
// with at least one frame of audio, no frame cut short at its end and as
// many frames as a Xing/Info header in its first frame announces.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stream.h"

namespace rillwerk {

struct TFrameWalk {
  int64_t audioStart = 0;     // behind an ID3v2 tag at the start
  int64_t audioEnd = 0;       // before the tags at the end (AudioEnd)
  int64_t firstFrame = -1;    // the first confirmed frame; -1 when none was found
  int64_t walkedTo = 0;       // where the walk stopped: audioEnd, or a frame cut or broken there
  int32_t frames = 0;         // frames walked, a frame holding a VBR header not counted
  int32_t headerFrames = -1;  // frame count a Xing/Info header states; -1 without one

  // Frames of audio from the first to the end of the audio, each whole, of
  // one version, layer and sample rate, and as many as the header says: a
  // header frame alone is no stream (an encoder that had nothing to encode
  // leaves just that, and ends with 0).
  bool Complete() const {
    return firstFrame >= 0 && frames > 0 && walkedTo == audioEnd &&
           (headerFrames < 0 || headerFrames == frames);
  }
};

// Walks the whole stream. Stream errors propagate.
TFrameWalk WalkFrames(platform::TStream& stream);

// True when the stream's Xing/Info header vouches for it without a walk:
// the first frame right at the start of the audio holds it, with a frame
// count and a byte count; the byte count is the audio's from that frame to
// the tags at the end, that many bytes can hold that many frames, the
// frame behind it is one of the same stream, and so is a frame that ends
// right where the audio ends. Reads the head and the tail only. A stream
// cut short or grown, or one whose header counts wrong, is not vouched
// for, and a walk must tell. Stream errors propagate.
bool VbrHeaderVouches(platform::TStream& stream);

// True when the file holds a complete stream as WalkFrames sees it; false
// also when it cannot be read. Where its header vouches for it, a few KB
// are read and not the whole stream: an encoder's output, put in place only
// when it is complete, is told so by a few KB and not by all its frames.
bool IsCompleteMpegFile(const std::string& fileName);

}  // namespace rillwerk

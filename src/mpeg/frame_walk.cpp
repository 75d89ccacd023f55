#include "mpeg/frame_walk.h"

#include <optional>
#include <vector>

#include "id3/id3v2_tag.h"
#include "mpeg/audio_end.h"
#include "mpeg/frame_run.h"
#include "mpeg/mpeg_header.h"
#include "mpeg/mpeg_info.h"

namespace rillwerk {
namespace {

// The frame count of a "Xing"/"Info" header in the frame at `position`, -1
// when it states none or the header is "VBRI" (whose count is not
// compared); nullopt when the frame is audio.
std::optional<int32_t> HeaderFrameCount(platform::TStream& stream, int64_t position,
                                        const TMpegFrameHeader& header) {
  std::vector<uint8_t> frame(header.framelength);
  stream.SetPosition(position);
  if (stream.Read(frame.data(), frame.size()) != frame.size()) return std::nullopt;
  const TByteView bytes{frame.data(), frame.size()};
  const TVbrHeaderInfo xing = ProbeXingHeader(header, bytes, 0);
  if (xing.present) return xing.counted ? xing.frames : -1;
  if (ProbeVbriHeader(header, bytes, 0).found) return -1;
  return std::nullopt;
}

// A frame right at the start of the audio is taken as it is (the walk
// checks every frame anyway, and a stream of one or two frames gives the
// search nothing to confirm it by); junk in front is skipped by the search.
int64_t FirstFrame(platform::TStream& stream, int64_t audioStart, int64_t audioEnd) {
  if (HeaderAt(stream, audioStart).valid) return audioStart;
  platform::TStreamSlice audio(stream, 0, audioEnd);
  audio.SetPosition(audioStart);
  TMpegInfo info;
  return info.LoadFromStream(audio) == MP3ERR_None ? info.FirstHeaderPosition() : -1;
}

}  // namespace

TFrameWalk WalkFrames(platform::TStream& stream) {
  TFrameWalk walk;
  TID3v2Tag v2;
  v2.ReadHeaderFromStream(stream);
  walk.audioStart = v2.Exists() ? v2.Size() : 0;
  walk.audioEnd = AudioEnd(stream, walk.audioStart);
  walk.walkedTo = walk.audioStart;
  if (walk.audioStart >= walk.audioEnd) return walk;

  walk.firstFrame = FirstFrame(stream, walk.audioStart, walk.audioEnd);
  if (walk.firstFrame < 0) return walk;

  const TMpegFrameHeader first = HeaderAt(stream, walk.firstFrame);
  int64_t p = walk.firstFrame;
  // The frame of a VBR header is no audio.
  if (const std::optional<int32_t> count = HeaderFrameCount(stream, p, first)) {
    walk.headerFrames = *count;
    p += first.framelength;
  }
  const TFrameRun run = RunOfFrames(stream, p, walk.audioEnd, first);
  walk.frames = run.frames;
  walk.walkedTo = run.end;
  return walk;
}

bool IsCompleteMpegFile(const std::string& fileName) {
  try {
    platform::TFileStream file(fileName, platform::TFileMode::fmOpenRead);
    return WalkFrames(file).Complete();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace rillwerk

#include "mpeg/frame_walk.h"

#include <algorithm>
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

// A frame of the stream of `like` that ends right at `end`, looked for back
// from there as far as the longest frame reaches.
bool FrameEndsAt(platform::TStream& stream, int64_t from, int64_t end,
                 const TMpegFrameHeader& like) {
  const int64_t longest = LongestFrameLength(like.version, like.layer, like.samplerate);
  const int64_t header = static_cast<int64_t>(kMpegHeaderSize);
  for (int64_t p = end - header; p >= std::max(from, end - longest); --p) {
    const TMpegFrameHeader h = HeaderAt(stream, p);
    if (SameStream(h, like) && p + h.framelength == end) return true;
  }
  return false;
}

}  // namespace

bool VbrHeaderVouches(platform::TStream& stream) {
  TID3v2Tag v2;
  v2.ReadHeaderFromStream(stream);
  const int64_t start = v2.Exists() ? v2.Size() : 0;
  const int64_t end = AudioEnd(stream, start);
  const TMpegFrameHeader first = HeaderAt(stream, start);
  if (!first.valid || start + first.framelength > end) return false;
  std::vector<uint8_t> frame(first.framelength);
  stream.SetPosition(start);
  stream.ReadBuffer(frame.data(), frame.size());
  const TVbrHeaderInfo xing = ProbeXingHeader(first, {frame.data(), frame.size()}, 0);
  if (!xing.present || !xing.counted || xing.frames <= 0 || xing.bytes == 0) return false;
  if (end - start != int64_t{xing.bytes}) return false;
  const int64_t audio = end - start - first.framelength;
  const int64_t frames = xing.frames;
  if (frames * ShortestFrameLength(first.version, first.layer, first.samplerate) > audio ||
      frames * LongestFrameLength(first.version, first.layer, first.samplerate) < audio)
    return false;
  const int64_t second = start + first.framelength;
  const TMpegFrameHeader behind = HeaderAt(stream, second);
  if (!SameStream(behind, first) || second + behind.framelength > end) return false;
  return FrameEndsAt(stream, second, end, first);
}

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
  // The header's check reads a few blocks; a walk reads on at growing steps.
  constexpr size_t kBlock = 4096;
  constexpr size_t kBlocks = 3;
  try {
    platform::TFileStream file(fileName, platform::TFileMode::fmOpenRead, 1);
    platform::TBlockCache blocks(file, kBlock, kBlocks);
    if (VbrHeaderVouches(blocks)) return true;
    file.SetReadAhead(platform::TFileStream::kLargestReadAhead);
    return WalkFrames(file).Complete();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace rillwerk

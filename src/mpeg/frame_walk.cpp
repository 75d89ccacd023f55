#include "mpeg/frame_walk.h"

#include <array>
#include <cstring>
#include <vector>

#include "id3/id3_bytes.h"
#include "id3/id3v1_tag.h"
#include "id3/id3v2_tag.h"
#include "mpeg/mpeg_header.h"
#include "mpeg/mpeg_info.h"

namespace rillwerk {
namespace {

// APEv1/APEv2 tag footer (32 bytes, little-endian numbers), the last thing
// before an ID3v1 tag or the end of the file.
constexpr size_t kApeFooterSize = 32;
constexpr char kApePreamble[] = "APETAGEX";
constexpr size_t kApePreambleSize = 8;
constexpr size_t kApeSizeOffset = 12;  // items and footer, without the header
constexpr size_t kApeFlagsOffset = 20;
constexpr uint32_t kApeHasHeader = 0x80000000;
constexpr int64_t kApeHeaderSize = 32;

// Where the audio ends: before an ID3v1 tag, and before an APE tag in front
// of it or at the end.
int64_t AudioEnd(platform::TStream& stream) {
  int64_t end = stream.GetSize();
  if (TID3v1Tag::SeekToTag(stream)) end -= TID3v1Tag::kSize;
  if (end < static_cast<int64_t>(kApeFooterSize)) return end;
  std::array<uint8_t, kApeFooterSize> footer{};
  stream.SetPosition(end - static_cast<int64_t>(kApeFooterSize));
  if (stream.Read(footer.data(), footer.size()) != footer.size() ||
      std::memcmp(footer.data(), kApePreamble, kApePreambleSize) != 0) {
    return end;
  }
  const int64_t tag =
      int64_t{DecodeLittleEndian32(&footer[kApeSizeOffset])} +
      ((DecodeLittleEndian32(&footer[kApeFlagsOffset]) & kApeHasHeader) ? kApeHeaderSize : 0);
  return tag <= end ? end - tag : end;
}

// The header at `position`, or an invalid one when it cannot be read.
TMpegFrameHeader HeaderAt(platform::TStream& stream, int64_t position) {
  uint8_t bytes[kMpegHeaderSize] = {};
  stream.SetPosition(position);
  if (stream.Read(bytes, sizeof bytes) != sizeof bytes) return {};
  return DecodeHeader(bytes, 0);
}

bool SameStream(const TMpegFrameHeader& a, const TMpegFrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.samplerate == b.samplerate;
}

// The frame count of a Xing/Info header in the frame at `position`, or -1.
int32_t XingFrameCount(platform::TStream& stream, int64_t position,
                       const TMpegFrameHeader& header) {
  std::vector<uint8_t> frame(header.framelength);
  stream.SetPosition(position);
  if (stream.Read(frame.data(), frame.size()) != frame.size()) return -1;
  const TVbrHeaderInfo info = ProbeXingHeader(header, {frame.data(), frame.size()}, 0);
  return info.found ? info.frames : -1;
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
  walk.audioEnd = AudioEnd(stream);
  walk.walkedTo = walk.audioStart;
  if (walk.audioStart >= walk.audioEnd) return walk;

  walk.firstFrame = FirstFrame(stream, walk.audioStart, walk.audioEnd);
  if (walk.firstFrame < 0) return walk;

  const TMpegFrameHeader first = HeaderAt(stream, walk.firstFrame);
  int64_t p = walk.firstFrame;
  walk.headerFrames = XingFrameCount(stream, p, first);
  if (walk.headerFrames >= 0) p += first.framelength;
  while (p < walk.audioEnd) {
    const TMpegFrameHeader header = HeaderAt(stream, p);
    if (!header.valid || !SameStream(header, first) || p + header.framelength > walk.audioEnd)
      break;
    p += header.framelength;
    ++walk.frames;
  }
  walk.walkedTo = p;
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

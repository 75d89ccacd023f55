/*
 * Finds an MP3 file's rates by skipping a leading ID3v2 tag and letting TMpegInfo read from there.
 * Failures that throw a standard exception end as a plain false, and the two results are written
 * only on success.
 */
#include "inventory/probe.h"

#include <exception>

#include "id3/id3_bytes.h"
#include "mpeg/mpeg_info.h"
#include "platform/stream.h"

namespace sondrel {
namespace {

// ID3v2 header: "ID3", version (2 bytes), flags, synchsafe size (4 bytes).
constexpr size_t kId3v2HeaderSize = 10;
constexpr size_t kId3v2FlagsOffset = 5;
constexpr size_t kId3v2SizeOffset = 6;
constexpr uint8_t kId3v2FooterFlag = 0x10;
constexpr int64_t kId3v2FooterSize = 10;

// Position where the audio begins: behind an ID3v2 tag at the start, if any.
int64_t AudioStart(rillwerk::TStream& stream) {
  uint8_t header[kId3v2HeaderSize];
  stream.SetPosition(0);
  if (stream.Read(header, sizeof header) != sizeof header) return 0;
  if (header[0] != 'I' || header[1] != 'D' || header[2] != '3') return 0;
  // The stored size leaves out the 10-byte header, so a tag with size 200 ends at 210, or at 220
  // with a footer.
  int64_t start = static_cast<int64_t>(kId3v2HeaderSize) +
                  rillwerk::DecodeSynchsafe(header + kId3v2SizeOffset);
  if (header[kId3v2FlagsOffset] & kId3v2FooterFlag) start += kId3v2FooterSize;
  // A size that reaches the end of the file or beyond cannot be right, so the search then starts
  // at 0.
  return start < stream.GetSize() ? start : 0;
}

}  // namespace

bool ProbeMp3(const std::string& path, int32_t& bitrate, int32_t& samplerate) {
  try {
    rillwerk::TFileStream stream(path, rillwerk::TFileMode::fmOpenRead);
    stream.SetPosition(AudioStart(stream));
    rillwerk::TMpegInfo info;
    info.LoadFromStream(stream);
    if (!info.Valid()) return false;
    bitrate = info.Bitrate();
    samplerate = info.Samplerate();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace sondrel

// The byte layouts of the record frames: chapters, tables of contents,
// relative volume adjustments, general objects, unique file identifiers.
#include "id3/id3v2_frame_records.h"

#include <algorithm>
#include <array>

#include "id3/id3_bytes.h"
#include "id3/id3v2_frame_stream.h"

namespace rillwerk {
namespace {

constexpr uint8_t kNul = 0x00;
constexpr uint8_t kFirstVersionWithChapters = 3;
constexpr size_t kFrameIDLength = 4;
constexpr size_t kFrameHeaderLength = 10;
constexpr size_t kTimeBytes = 4;
constexpr uint8_t kTopLevelFlag = 0x02;
constexpr uint8_t kOrderedFlag = 0x01;
// The entry count is one byte in the body, so 255 is the most it can state; a cast of 256 would
// wrap to 0.
constexpr size_t kMostEntries = 255;
constexpr size_t kVolumeChannelFixedBytes = 4;  // type, adjustment, peak bits
// The peak is collected in a uint64_t, which holds eight bytes.
constexpr size_t kLargestPeakBytes = 8;

// Indexed by the channel type byte, so the order of the names is part of the format.
constexpr std::array<const char*, 9> kVolumeChannels{{"other", "master volume", "front right",
                                                      "front left", "back right", "back left",
                                                      "front centre", "back centre", "subwoofer"}};

// Does no bounds check: the caller must know that four bytes exist from `at` on, as GetChapter
// does by its length test.
uint32_t BigEndian32At(const TBuffer& body, size_t at) { return DecodeBigEndian32(&body[at]); }

// Appends the highest byte first, with shifts 24, 16, 8 and 0: 1000 becomes 00 00 03 E8.
void PutBigEndian32(TBuffer& body, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) body.push_back(static_cast<uint8_t>(value >> shift));
}

void PutNulTerminated(TBuffer& body, const std::string& bytes) {
  body.insert(body.end(), bytes.begin(), bytes.end());
  body.push_back(kNul);
}

}  // namespace

std::string VolumeChannelName(uint8_t channelType) {
  return channelType < kVolumeChannels.size() ? kVolumeChannels[channelType] : "";
}

// Sets `next` to the position behind the NUL. Without a NUL it becomes fData.size() + 1, and
// callers recognise a missing terminator by `next > fData.size()`: for 63 68 70 it is 4. A start
// past the end is clamped and gives an empty string with the same mark. `start` is taken by value,
// so a caller may pass one variable for both arguments.
std::string TID3v2Frame::NulTerminatedBytes(size_t start, size_t& next) const {
  const auto from = fData.begin() + static_cast<std::ptrdiff_t>(std::min(start, fData.size()));
  const auto nul = std::find(from, fData.end(), kNul);
  next = static_cast<size_t>(nul - fData.begin()) + 1;
  return std::string(from, nul);
}

// Reads frames one after another until fewer than ten bytes remain, an ID is invalid or a body is
// cut short. The frames read before that point are still returned, so damage inside does not fail
// the enclosing record.
std::vector<std::unique_ptr<TID3v2Frame>> TID3v2Frame::EmbeddedFrames(size_t start) const {
  std::vector<std::unique_ptr<TID3v2Frame>> frames;
  if (start >= fData.size()) return frames;
  platform::TMemoryStream body(
      TBuffer(fData.begin() + static_cast<std::ptrdiff_t>(start), fData.end()));
  body.SetPosition(0);
  while (body.GetSize() - body.GetPosition() >= static_cast<int64_t>(kFrameHeaderLength)) {
    std::string id(kFrameIDLength, '\0');
    body.ReadBuffer(id.data(), kFrameIDLength);
    // Tested before the frame is built, because the constructor replaces an ID that does not fit
    // the version with a placeholder.
    if (!rillwerk::IsValidFrameID(id, fVersion)) break;
    auto frame = std::make_unique<TID3v2Frame>(id, fVersion);
    try {
      // Continues behind the ID, which the loop has already consumed, and leaves the position at
      // the next frame.
      frame->ReadFromStream(body);
    } catch (const platform::EStreamError&) {
      break;  // cut short: what follows cannot be told apart
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

// Each frame is written in its own version's layout, so the frames must have this frame's version
// for EmbeddedFrames to read them back.
void TID3v2Frame::PutEmbeddedFrames(const std::vector<std::unique_ptr<TID3v2Frame>>& frames) {
  platform::TMemoryStream written;
  for (const auto& frame : frames) frame->WriteToStream(written);
  fData.insert(fData.end(), written.Bytes().begin(), written.Bytes().end());
}

// ---- Chapters ----

bool TID3v2Frame::GetChapter(TChapterContent& chapter) const {
  if (!fParsable || fVersion < kFirstVersionWithChapters) return false;
  size_t next = 0;
  const std::string elementID = NulTerminatedBytes(0, next);
  // Covers a missing NUL too, since `next` is then already past the end. With a one-letter ID,
  // `next` is 2 and the body needs at least 18 bytes. The chapter is filled after this test, so a
  // false return leaves it untouched.
  if (next + 4 * kTimeBytes > fData.size()) return false;
  chapter.elementID = elementID;
  chapter.startTime = BigEndian32At(fData, next);
  chapter.endTime = BigEndian32At(fData, next + kTimeBytes);
  chapter.startOffset = BigEndian32At(fData, next + 2 * kTimeBytes);
  chapter.endOffset = BigEndian32At(fData, next + 3 * kTimeBytes);
  chapter.subFrames = EmbeddedFrames(next + 4 * kTimeBytes);
  return true;
}

void TID3v2Frame::SetChapter(const TChapterContent& chapter) {
  fData.clear();
  PutNulTerminated(fData, chapter.elementID);
  for (uint32_t value :
       {chapter.startTime, chapter.endTime, chapter.startOffset, chapter.endOffset})
    PutBigEndian32(fData, value);
  PutEmbeddedFrames(chapter.subFrames);
  ResetChangedFlags();
  UpdateSizeField();
}

bool TID3v2Frame::GetTableOfContents(TTableOfContentsContent& toc) const {
  if (!fParsable || fVersion < kFirstVersionWithChapters) return false;
  size_t next = 0;
  const std::string elementID = NulTerminatedBytes(0, next);
  if (next + 2 > fData.size()) return false;
  const uint8_t flags = fData[next];
  const size_t count = fData[next + 1];
  next += 2;
  std::vector<std::string> children;
  for (size_t i = 0; i < count; ++i) {
    // Fewer children than the count promises, or an unterminated child before the last one, ends
    // here: 74 00 03 02 61 00 has its second child due at 6, the body's size.
    if (next >= fData.size()) return false;
    children.push_back(NulTerminatedBytes(next, next));
  }
  // The loop does not test behind the last child, so its missing terminator is caught here.
  if (next > fData.size()) return false;
  toc.elementID = elementID;
  toc.topLevel = flags & kTopLevelFlag;
  toc.ordered = flags & kOrderedFlag;
  toc.children = std::move(children);
  toc.subFrames = EmbeddedFrames(next);
  return true;
}

void TID3v2Frame::SetTableOfContents(const TTableOfContentsContent& toc) {
  // Checked before fData is cleared, so a refused table leaves the frame as it was.
  if (toc.children.size() > kMostEntries)
    throw platform::EStreamError("A table of contents holds at most 255 entries");
  fData.clear();
  PutNulTerminated(fData, toc.elementID);
  fData.push_back(
      static_cast<uint8_t>((toc.topLevel ? kTopLevelFlag : 0) | (toc.ordered ? kOrderedFlag : 0)));
  fData.push_back(static_cast<uint8_t>(toc.children.size()));
  for (const std::string& child : toc.children) PutNulTerminated(fData, child);
  PutEmbeddedFrames(toc.subFrames);
  ResetChangedFlags();
  UpdateSizeField();
}

// ---- Relative volume, objects, identifiers ----

bool TID3v2Frame::GetVolumeAdjustment(TVolumeAdjustment& volume) const {
  if (!fParsable) return false;
  size_t next = 0;
  const std::string identification = NulTerminatedBytes(0, next);
  if (next > fData.size()) return false;
  std::vector<TVolumeChannel> channels;
  // One to three bytes left behind the last channel are too few for another and are ignored.
  while (next + kVolumeChannelFixedBytes <= fData.size()) {
    TVolumeChannel channel;
    channel.channelType = fData[next];
    // The cast restores the sign: FC 00 is 64512 unsigned and becomes -1024, which is -2 dB.
    channel.adjustment = static_cast<int16_t>((fData[next + 1] << 8) | fData[next + 2]);
    channel.peakBits = fData[next + 3];
    // Rounds up to whole bytes: 0 bits take none, 9 take two, 16 take two.
    const size_t peakBytes = (channel.peakBits + 7u) / 8u;
    next += kVolumeChannelFixedBytes;
    if (next + peakBytes > fData.size()) return false;
    // Stops after eight bytes, as further shifts would push the leading ones out; `next` still
    // moves over the whole peak.
    for (size_t i = 0; i < std::min(peakBytes, kLargestPeakBytes); ++i)
      channel.peak = channel.peak << 8 | fData[next + i];
    next += peakBytes;
    channels.push_back(channel);
  }
  volume.identification = identification;
  volume.channels = std::move(channels);
  return true;
}

bool TID3v2Frame::GetGeneralObject(TGeneralObject& object) const {
  if (!fParsable || fData.empty()) return false;
  const int encoding = EncodingOf(fData[0]);
  size_t next = 0;
  // Starts at 1, behind the encoding byte.
  const std::string mime = NulTerminatedBytes(1, next);
  if (next > fData.size()) return false;
  const std::string filename = TerminatedText(next, encoding, next);
  object.mime = mime;
  object.filename = filename;
  object.description = TerminatedText(next, encoding, next);
  // The clamp gives empty data when `next` lies past the end.
  object.data.assign(fData.begin() + static_cast<std::ptrdiff_t>(std::min(next, fData.size())),
                     fData.end());
  return true;
}

bool TID3v2Frame::GetUniqueFileID(TUniqueFileID& id) const {
  if (!fParsable) return false;
  size_t next = 0;
  const std::string owner = NulTerminatedBytes(0, next);
  // An owner without its NUL is refused, while a NUL as the last byte gives an empty identifier.
  if (next > fData.size()) return false;
  id.owner = owner;
  id.identifier.assign(fData.begin() + static_cast<std::ptrdiff_t>(next), fData.end());
  return true;
}

}  // namespace rillwerk

#include "mpeg/audio_end.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "id3/id3_bytes.h"
#include "id3/id3v1_tag.h"

namespace rillwerk {
namespace {

// APEv1/APEv2: a footer of 32 bytes, numbers little-endian; APEv2 may put a
// header of the same size in front of its items.
constexpr std::string_view kApePreamble = "APETAGEX";
constexpr int64_t kApeTagInPreamble = 3;  // where "TAG" stands in it
constexpr int64_t kApeFooterSize = 32;
constexpr int64_t kApeHeaderSize = 32;
constexpr size_t kApeSizeOffset = 12;  // items and footer, without the header
constexpr size_t kApeFlagsOffset = 20;
constexpr uint32_t kApeHasHeader = 0x80000000;

// Lyrics3: "LYRICSBEGIN" and the lyrics, then "LYRICSEND" (v1, at most 5100
// bytes of lyrics) or the size of everything from "LYRICSBEGIN" on in six
// decimal digits and "LYRICS200" (v2).
constexpr std::string_view kLyricsBegin = "LYRICSBEGIN";
constexpr std::string_view kLyrics1End = "LYRICSEND";
constexpr int64_t kLyrics1MostText = 5100;
constexpr std::string_view kLyrics2End = "LYRICS200";
constexpr int64_t kLyrics2SizeDigits = 6;

// ID3v2.4 appended to the audio: header "ID3", body, footer "3DI"; both are
// 10 bytes and hold the body's size, synchsafe, in their last four.
constexpr std::string_view kID3v2Marker = "ID3";
constexpr std::string_view kID3v2FooterMarker = "3DI";
constexpr int64_t kID3v2HeaderSize = 10;
constexpr int64_t kID3v2FooterSize = 10;
constexpr size_t kID3v2SizeOffset = 6;

// Most tags are told by a few bytes at their end: one read of the last 256
// bytes holds an ID3v1 tag and the end of another tag in front of it.
constexpr int64_t kTailBlock = 2 * TID3v1Tag::kSize;

// Bytes of the stream's end, read in blocks from the end backwards, never
// from before the start of the audio.
class TTail {
 public:
  TTail(platform::TStream& stream, int64_t floor)
      : FStream(stream), FFloor(floor), FSize(stream.GetSize()) {}

  int64_t Size() const { return FSize; }
  int64_t Floor() const { return FFloor; }
  bool Reaches(int64_t position) const { return position >= FFloor; }

  // The `count` bytes in front of `end`; nullptr when they would begin
  // before the start of the audio.
  const uint8_t* Before(int64_t end, int64_t count) {
    const int64_t from = end - count;
    if (!Reaches(from)) return nullptr;
    if (from < FStart || end > FStart + static_cast<int64_t>(FBytes.size())) {
      const int64_t blockEnd = std::max(end, std::min(FSize, from + kTailBlock));
      FStart = std::max(FFloor, std::min(from, blockEnd - kTailBlock));
      FBytes.resize(static_cast<size_t>(blockEnd - FStart));
      FStream.SetPosition(FStart);
      FStream.ReadBuffer(FBytes.data(), FBytes.size());
    }
    return FBytes.data() + (from - FStart);
  }

  // True when the bytes in front of `end` are `marker`.
  bool MarkerBefore(int64_t end, std::string_view marker) {
    const uint8_t* bytes = Before(end, static_cast<int64_t>(marker.size()));
    return bytes != nullptr && std::memcmp(bytes, marker.data(), marker.size()) == 0;
  }
  bool MarkerAt(int64_t start, std::string_view marker) {
    return MarkerBefore(start + static_cast<int64_t>(marker.size()), marker);
  }

 private:
  platform::TStream& FStream;
  int64_t FFloor;
  int64_t FSize;
  int64_t FStart = 0;
  std::vector<uint8_t> FBytes;
};

using TStart = std::optional<int64_t>;

// Each finder: the start of a tag of its kind that ends at `end`.

// The "TAG" of an APE header 131 bytes before the end is no ID3v1 tag.
TStart ID3v1Before(TTail& tail, int64_t end) {
  const int64_t start = end - TID3v1Tag::kSize;
  if (!tail.MarkerAt(start, TID3v1Tag::kMarker)) return std::nullopt;
  if (tail.MarkerAt(start - kApeTagInPreamble, kApePreamble)) return std::nullopt;
  return start;
}

TStart ApeBefore(TTail& tail, int64_t end) {
  if (!tail.MarkerAt(end - kApeFooterSize, kApePreamble)) return std::nullopt;
  const uint8_t* footer = tail.Before(end, kApeFooterSize);
  const int64_t size = DecodeLittleEndian32(footer + kApeSizeOffset);
  if (size < kApeFooterSize) return std::nullopt;
  const bool header = (DecodeLittleEndian32(footer + kApeFlagsOffset) & kApeHasHeader) != 0;
  const int64_t start = end - size - (header ? kApeHeaderSize : 0);
  if (!tail.Reaches(start)) return std::nullopt;
  return start;
}

TStart Lyrics3v2Before(TTail& tail, int64_t end) {
  if (!tail.MarkerBefore(end, kLyrics2End)) return std::nullopt;
  const int64_t sizeEnd = end - static_cast<int64_t>(kLyrics2End.size());
  const uint8_t* digits = tail.Before(sizeEnd, kLyrics2SizeDigits);
  if (digits == nullptr) return std::nullopt;
  int64_t size = 0;
  for (int64_t i = 0; i < kLyrics2SizeDigits; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return std::nullopt;
    size = size * 10 + (digits[i] - '0');
  }
  const int64_t start = sizeEnd - kLyrics2SizeDigits - size;
  if (!tail.MarkerAt(start, kLyricsBegin)) return std::nullopt;
  return start;
}

TStart Lyrics3v1Before(TTail& tail, int64_t end) {
  if (!tail.MarkerBefore(end, kLyrics1End)) return std::nullopt;
  const int64_t textEnd = end - static_cast<int64_t>(kLyrics1End.size());
  const int64_t span = std::min(static_cast<int64_t>(kLyricsBegin.size()) + kLyrics1MostText,
                                textEnd - tail.Floor());
  const uint8_t* text = tail.Before(textEnd, span);
  if (text == nullptr) return std::nullopt;
  const size_t at = std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(span))
                        .rfind(kLyricsBegin);
  if (at == std::string_view::npos) return std::nullopt;
  return textEnd - span + static_cast<int64_t>(at);
}

TStart ID3v2Before(TTail& tail, int64_t end) {
  if (!tail.MarkerAt(end - kID3v2FooterSize, kID3v2FooterMarker)) return std::nullopt;
  const uint8_t* footer = tail.Before(end, kID3v2FooterSize);
  const int64_t body = DecodeSynchsafe(footer + kID3v2SizeOffset);
  const int64_t start = end - kID3v2FooterSize - body - kID3v2HeaderSize;
  if (!tail.MarkerAt(start, kID3v2Marker)) return std::nullopt;
  return start;
}

// Every finder's tag is at least as long as its marker, so each one found
// moves the end back.
constexpr TStart (*kFinders[])(TTail&, int64_t) = {ID3v1Before, ApeBefore, Lyrics3v2Before,
                                                   Lyrics3v1Before, ID3v2Before};

TStart TagBefore(TTail& tail, int64_t end) {
  for (auto finder : kFinders) {
    if (TStart start = finder(tail, end)) return start;
  }
  return std::nullopt;
}

}  // namespace

int64_t AudioEnd(platform::TStream& stream, int64_t audioStart) {
  TTail tail(stream, audioStart);
  int64_t end = tail.Size();
  while (TStart start = TagBefore(tail, end)) end = *start;
  return end;
}

}  // namespace rillwerk

/*
 * Moves one tag frame between a stream and memory. Reading fills the header behind the ID, works
 * out from the flags whether the body can be interpreted, takes the group byte and data length off
 * the front of an interpretable body and leaves the rest in fData. Writing goes the other way: it
 * adjusts the flags to what is about to be written, puts the group byte back and lets
 * WriteHeaderAndBody set the size field last. The flag helpers share one mask table, and the text
 * codec at the end converts ranges of fData to UTF-8 and back.
 */
#include "id3/id3v2_frame.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "id3/id3_bytes.h"
#include "id3/id3v2_frame_stream.h"
#include "platform/codepage.h"
#include "platform/unicode.h"

namespace rillwerk {
namespace {

// Header layout.
constexpr size_t kIDLengthV2 = 3;
constexpr size_t kIDLength = 4;
constexpr size_t kHeaderLengthV2 = 6;
constexpr size_t kHeaderLength = 10;
constexpr size_t kSizeBytesV2 = 3;
constexpr size_t kSizeBytes = 4;
constexpr size_t kStatusByte = 8;
constexpr size_t kFormatByte = 9;
constexpr size_t kDataLengthBytes = 4;
constexpr size_t kDecompressedSizeBytes = 4;  // version 3 compression

// Largest body each version's size field can hold.
constexpr uint64_t kMaxSizeV2 = 0xFFFFFF;
constexpr uint64_t kMaxSizeV3 = 0xFFFFFFFF;
// Four synchsafe bytes carry seven bits each, so the limit is 28 bits rather than 32.
constexpr uint64_t kMaxSizeV4 = 0x0FFFFFFF;

// `byte` is an index into the ten-byte header. A mask of 0 means that the version has no such
// flag; the helpers then leave the header alone.
struct TFlagMask {
  size_t byte;
  uint8_t v3;
  uint8_t v4;
};

// Indexed by TFrameFlag; version 2 frames have no flags at all.
constexpr std::array<TFlagMask, 10> kFlagMasks{{
    {kStatusByte, 0x80, 0x40},  // tag alter preservation
    {kStatusByte, 0x40, 0x20},  // file alter preservation
    {kStatusByte, 0x20, 0x10},  // read only
    {kStatusByte, 0x1F, 0x8F},  // undefined status bits
    {kFormatByte, 0x80, 0x08},  // compression
    {kFormatByte, 0x40, 0x04},  // encryption
    {kFormatByte, 0x20, 0x40},  // grouping identity
    {kFormatByte, 0x00, 0x02},  // unsynchronisation
    {kFormatByte, 0x00, 0x01},  // data length indicator
    {kFormatByte, 0x1F, 0xB0},  // undefined format bits
}};

// Text encoding bytes.
constexpr int kEncodingAnsi = 0;
constexpr int kEncodingUtf16 = 1;
constexpr int kEncodingUtf16BE = 2;
constexpr int kEncodingUtf8 = 3;

struct TTypeRow {
  const char* id;
  TID3v2FrameTypes type;
};

// clang-format off
constexpr TTypeRow kTypesV2[] = {
    {"TXX", FT_UserTextFrame}, {"WXX", FT_UserDefinedURLFrame}, {"COM", FT_CommentFrame},
    {"ULT", FT_LyricFrame},    {"PIC", FT_PictureFrame},        {"POP", FT_PopularimeterFrame},
    {"WCM", FT_URLFrame},      {"WCP", FT_URLFrame},            {"WAF", FT_URLFrame},
    {"WAR", FT_URLFrame},      {"WAS", FT_URLFrame},            {"WPB", FT_URLFrame},
};
// clang-format on

// clang-format off
constexpr TTypeRow kTypesV3[] = {
    {"TXXX", FT_UserTextFrame}, {"WXXX", FT_UserDefinedURLFrame}, {"COMM", FT_CommentFrame},
    {"USLT", FT_LyricFrame},    {"APIC", FT_PictureFrame},        {"POPM", FT_PopularimeterFrame},
    {"WCOM", FT_URLFrame},      {"WCOP", FT_URLFrame},            {"WOAF", FT_URLFrame},
    {"WOAR", FT_URLFrame},      {"WOAS", FT_URLFrame},            {"WORS", FT_URLFrame},
    {"WPAY", FT_URLFrame},      {"WPUB", FT_URLFrame},
};
// clang-format on

template <size_t N>
TID3v2FrameTypes LookUpType(const TTypeRow (&rows)[N], const std::string& id) {
  // The rows go before the first-letter rule, since "TXXX" also starts with T and would otherwise
  // count as a plain text frame. "TIT2" has no row and becomes FT_TextFrame by its letter.
  for (const TTypeRow& row : rows)
    if (id == row.id) return row.type;
  return id[0] == 'T' ? FT_TextFrame : FT_UNKNOWN;
}

// Builds the units from single bytes, so the result depends neither on the host's byte order nor
// on the alignment of `p`. The caller guarantees 2 * units readable bytes. Little-endian 41 00
// gives 0x0041.
std::string Utf16Units(const uint8_t* p, size_t units, bool bigEndian) {
  std::u16string text(units, u'\0');
  for (size_t i = 0; i < units; ++i) {
    const uint8_t lo = bigEndian ? p[2 * i + 1] : p[2 * i];
    const uint8_t hi = bigEndian ? p[2 * i] : p[2 * i + 1];
    text[i] = static_cast<char16_t>((hi << 8) | lo);
  }
  return platform::Utf16ToUtf8(text);
}

}  // namespace

TID3v2Frame::TID3v2Frame(const std::string& frameID, uint8_t majorVersion)
    : fVersion(majorVersion),
      fIDString(frameID),
      fHeader(majorVersion == 2 ? kHeaderLengthV2 : kHeaderLength, 0) {
  // The replacement has the version's ID length, so the copy below fills exactly the ID bytes and
  // leaves size and flags at zero.
  if (!IsValidFrameID()) fIDString = majorVersion == 2 ? "XXX" : "XXXX";
  std::copy(fIDString.begin(), fIDString.end(), fHeader.begin());
}

// The qualified name selects the namespace's function; unqualified, the lookup would stop at this
// member.
bool TID3v2Frame::IsValidFrameID() const { return rillwerk::IsValidFrameID(fIDString, fVersion); }

// ---- Flags and size field ----

uint8_t TID3v2Frame::FlagMask(TFrameFlag flag) const {
  if (fVersion == 3) return kFlagMasks[flag].v3;
  if (fVersion == 4) return kFlagMasks[flag].v4;
  return 0;
}

bool TID3v2Frame::AnyFlagBit(TFrameFlag flag) const {
  // The mask is tested before the header is indexed: a version 2 header has six bytes, so bytes 8
  // and 9 do not exist there. SetFlag and ClearFlag rely on the same guard.
  const uint8_t mask = FlagMask(flag);
  return mask != 0 && (fHeader[kFlagMasks[flag].byte] & mask) != 0;
}

void TID3v2Frame::SetFlag(TFrameFlag flag) {
  if (const uint8_t mask = FlagMask(flag)) fHeader[kFlagMasks[flag].byte] |= mask;
}

void TID3v2Frame::ClearFlag(TFrameFlag flag) {
  if (const uint8_t mask = FlagMask(flag))
    fHeader[kFlagMasks[flag].byte] &= static_cast<uint8_t>(~mask);
}

// Called by the content setters once they have a new body. The grouping and preservation flags
// survive, because fGroupID is held outside fData and still applies to the new contents.
void TID3v2Frame::ResetChangedFlags() {
  for (TFrameFlag flag : {kFlagReadOnly, kFlagUnknownStatus, kFlagCompression, kFlagEncryption,
                          kFlagUnsynchronisation, kFlagDataLengthIndicator, kFlagUnknownFormat})
    ClearFlag(flag);
  // Nothing announces compression or encryption any more: the new body is plain.
  fParsable = true;
}

// A set bit asks for the frame to be discarded, hence the negation here and in the file variant.
bool TID3v2Frame::FlagTagAlterPreservation() const {
  return !AnyFlagBit(kFlagTagAlterPreservation);
}
bool TID3v2Frame::FlagFileAlterPreservation() const {
  return !AnyFlagBit(kFlagFileAlterPreservation);
}
bool TID3v2Frame::FlagReadOnly() const { return AnyFlagBit(kFlagReadOnly); }
bool TID3v2Frame::FlagCompression() const { return AnyFlagBit(kFlagCompression); }
bool TID3v2Frame::FlagEncryption() const { return AnyFlagBit(kFlagEncryption); }
bool TID3v2Frame::FlagGroupingIndentity() const { return AnyFlagBit(kFlagGroupingIdentity); }
bool TID3v2Frame::FlagUnsynchronisation() const { return AnyFlagBit(kFlagUnsynchronisation); }
bool TID3v2Frame::FlagDataLengthIndicator() const { return AnyFlagBit(kFlagDataLengthIndicator); }
bool TID3v2Frame::FlagUnknownStatus() const { return AnyFlagBit(kFlagUnknownStatus); }
bool TID3v2Frame::FlagUnknownEncoding() const { return AnyFlagBit(kFlagUnknownFormat); }

// Translates by meaning, not by bit: read only is 0x20 in a version 3 header and 0x10 in a version
// 4 one. A version 2 source has no flags, so the four listed here end up cleared.
void TID3v2Frame::TakeFlagsOf(const TID3v2Frame& other) {
  for (TFrameFlag flag : {kFlagTagAlterPreservation, kFlagFileAlterPreservation, kFlagReadOnly,
                          kFlagGroupingIdentity}) {
    other.AnyFlagBit(flag) ? SetFlag(flag) : ClearFlag(flag);
  }
  fGroupID = other.fGroupID;
}

void TID3v2Frame::SetFlagGroupingIndentity(bool value) {
  value ? SetFlag(kFlagGroupingIdentity) : ClearFlag(kFlagGroupingIdentity);
}

// Version 4 is synchsafe and version 3 plain unless `swappedSize` turns that round; version 2
// ignores it. The bytes 00 00 02 01 mean 2 * 128 + 1 = 257 when synchsafe and 513 when plain.
uint64_t TID3v2Frame::SizeField(bool swappedSize) const {
  const uint8_t* b = fHeader.data();
  if (fVersion == 2) return (uint64_t{b[3]} << 16) | (uint64_t{b[4]} << 8) | b[5];
  // Synchsafe bytes are weighted as they are; a stray bit 7 is not masked off.
  if ((fVersion == 4) != swappedSize) return DecodeSynchsafeSum(b + kIDLength);
  return DecodeBigEndian32(b + kIDLength);
}

void TID3v2Frame::UpdateSizeField() { UpdateSizeField(fData.size()); }

// Does not check the range; WriteHeaderAndBody does so before it calls this. A length of 513 is
// stored as 00 00 02 01 in version 3 and as 00 00 04 01 in version 4.
void TID3v2Frame::UpdateSizeField(uint64_t length) {
  if (fVersion == 2) {
    for (size_t i = 0; i < kSizeBytesV2; ++i)
      fHeader[kIDLengthV2 + i] = static_cast<uint8_t>(length >> (8 * (kSizeBytesV2 - 1 - i)));
  } else if (fVersion == 4) {
    const auto bytes = EncodeSynchsafe(static_cast<uint32_t>(length));
    std::copy(bytes.begin(), bytes.end(), fHeader.begin() + kIDLength);
  } else {
    for (size_t i = 0; i < kSizeBytes; ++i)
      fHeader[kIDLength + i] = static_cast<uint8_t>(length >> (8 * (kSizeBytes - 1 - i)));
  }
}

// ---- Reading and writing ----

void TID3v2Frame::ReadFromStream(platform::TStream& aStream, bool swappedSize, bool cutShort) {
  fParsable = true;
  const size_t idLength = fVersion == 2 ? kIDLengthV2 : kIDLength;
  // A short header read shows up as a failing body read.
  aStream.Read(fHeader.data() + idLength, fHeader.size() - idLength);
  uint64_t size = SizeField(swappedSize);
  if (cutShort)
    size =
        std::min<uint64_t>(size, static_cast<uint64_t>(aStream.GetSize() - aStream.GetPosition()));
  // Grouping, unsynchronisation and a data length do not stand in the way, because they are undone
  // below. In version 2 the masks are 0, so the body counts as parsable.
  fParsable = !(FlagCompression() || FlagEncryption() || FlagUnknownEncoding());

  platform::TMemoryStream resynced;
  platform::TStream* source = &aStream;
  // Must come before the extra fields are taken off, since they lie inside the unsynchronised
  // bytes. From here on `size` counts resynchronised bytes. The flag stays set in the header until
  // the frame is written or its contents are set.
  if (FlagUnsynchronisation()) {
    const TBuffer raw = ReadExactly(aStream, size);
    RemoveUnsynchronisation(raw.data(), raw.size(), resynced);
    resynced.SetPosition(0);
    size = static_cast<uint64_t>(resynced.GetSize());
    source = &resynced;
  }

  if (fParsable) {
    // Bytes in front of the real contents: with both flags set it is 5, so a size of 105 leaves a
    // body of 100.
    const uint64_t extra =
        (FlagGroupingIndentity() ? 1 : 0) + (FlagDataLengthIndicator() ? kDataLengthBytes : 0);
    if (size < extra) {
      // The flags claim more bytes than the frame has: keep it as it is.
      fParsable = false;
    } else {
      // The group byte stands ahead of the data length, so these two reads cannot be swapped.
      if (FlagGroupingIndentity()) source->Read(&fGroupID, 1);
      if (FlagDataLengthIndicator()) {
        uint8_t b[kDataLengthBytes] = {};
        source->Read(b, kDataLengthBytes);
        fDataLength = static_cast<int32_t>(DecodeBigEndian32(b));
      }
      size -= extra;
    }
  }
  // For a frame that is not parsable, this still includes the extra fields, which lets it be
  // written back unchanged.
  fData = ReadExactly(*source, size);
  if (!fParsable && FlagGroupingIndentity()) {
    // The group byte of a frame kept as it is: first in version 4, behind
    // the decompressed size and the encryption method in version 3.
    size_t at = 0;
    // With both compression and encryption the byte is at index 4 + 1 = 5. It is only copied and
    // stays in fData, so WriteToStream must not put it in front a second time.
    if (fVersion == 3)
      at = (FlagCompression() ? kDecompressedSizeBytes : 0) + (FlagEncryption() ? 1 : 0);
    if (at < fData.size()) fGroupID = fData[at];
  }
}

// `body` is what goes to the stream, which can be longer than fData by a group byte or by
// unsynchronisation. The limit is checked before the first write, so a frame that is too large
// leaves the stream untouched.
void TID3v2Frame::WriteHeaderAndBody(platform::TStream& aStream, const TBuffer& body) {
  const uint64_t limit = fVersion == 2 ? kMaxSizeV2 : fVersion == 4 ? kMaxSizeV4 : kMaxSizeV3;
  if (body.size() > limit)
    throw platform::EStreamError("Frame " + fIDString + " too large for its tag version");
  UpdateSizeField(body.size());
  aStream.WriteBuffer(fHeader.data(), fHeader.size());
  AppendBytes(aStream, body.data(), body.size());
}

void TID3v2Frame::WriteToStream(platform::TStream& aStream) {
  // fData holds resynchronised bytes, so a flag left over from reading would make a reader strip
  // bytes again.
  ClearFlag(kFlagUnsynchronisation);
  if (!fParsable || !FlagGroupingIndentity()) {
    // Reading took the four length bytes off a parsable body, so the flag must go with them. A
    // body kept as it came still contains them and keeps its flag.
    if (fParsable) ClearFlag(kFlagDataLengthIndicator);
    WriteHeaderAndBody(aStream, fData);
    return;
  }
  ClearFlag(kFlagDataLengthIndicator);
  TBuffer body;
  body.reserve(fData.size() + 1);
  // Puts back the byte that ReadFromStream took off. The size field counts it: 100 bytes in fData
  // are written as 101.
  body.push_back(fGroupID);
  body.insert(body.end(), fData.begin(), fData.end());
  WriteHeaderAndBody(aStream, body);
}

void TID3v2Frame::WriteUnsyncedToStream(platform::TStream& aStream) {
  // Without a frame flag to announce it, unsynchronised bytes would be read back as they are.
  if (FlagMask(kFlagUnsynchronisation) == 0) {
    WriteToStream(aStream);
    return;
  }
  platform::TMemoryStream raw;
  // The group byte is added before unsynchronisation, matching the reader, which resynchronises
  // first and then takes it off. A body that is not parsable already contains its own.
  if (fParsable) {
    ClearFlag(kFlagDataLengthIndicator);
    if (FlagGroupingIndentity()) raw.WriteBuffer(&fGroupID, 1);
  }
  AppendBytes(raw, fData.data(), fData.size());
  raw.SetPosition(0);
  platform::TMemoryStream unsynced;
  // The flag follows the result for this body, so a frame can go out without it even in an
  // unsynchronised tag.
  if (ApplyUnsynchronisation(raw, unsynced))
    SetFlag(kFlagUnsynchronisation);
  else
    ClearFlag(kFlagUnsynchronisation);
  WriteHeaderAndBody(aStream, unsynced.Bytes());
}

void TID3v2Frame::GetData(platform::TStream& data) const {
  AppendBytes(data, fData.data(), fData.size());
}

// Unlike ReplaceBody, this leaves the flags and fParsable alone, so the new bytes must already
// have the form that the flags announce.
void TID3v2Frame::SetData(platform::TStream& data) {
  fData = ReadWhole(data);
  UpdateSizeField();
}

// ---- Classification ----

TID3v2FrameTypes TID3v2Frame::FrameType() const {
  if (!IsValidFrameID()) return FT_INVALID;
  return fVersion == 2 ? LookUpType(kTypesV2, fIDString) : LookUpType(kTypesV3, fIDString);
}

std::string TID3v2Frame::FrameTypeDescription() const {
  if (fID != IDv2_UNKNOWN) return FrameDescription(fID);
  if (const auto row = FindFrameID(fIDString, fVersion)) return FrameDescription(*row);
  return "Unknown Frame (" + fIDString + ")";
}

TFrameIDs TID3v2Frame::FrameID() const {
  // The ID is fixed at construction, so a cached row cannot go stale. An ID without a row is
  // looked up again on the next call.
  if (fID == IDv2_UNKNOWN) {
    if (const auto row = FindFrameID(fIDString, fVersion)) fID = *row;
  }
  return fID;
}

// ---- Text codec ----

int TID3v2Frame::EncodingOf(uint8_t value) {
  // Values above 3 fall back to 8-bit text, so the decoders see only 0 to 3.
  switch (value) {
    case kEncodingUtf16:
    case kEncodingUtf16BE:
    case kEncodingUtf8: return value;
    default: return kEncodingAnsi;
  }
}

// Tests UTF-16 units: U+00E9 fits in a byte, U+20AC does not. Characters beyond U+FFFF become
// surrogates, which are above 0xFF as well.
bool TID3v2Frame::NeedsUnicode(const std::string& text) {
  const std::u16string units = platform::Utf8ToUtf16(text);
  return std::any_of(units.begin(), units.end(), [](char16_t c) { return c > 0xFF; });
}

// `last` is inclusive. The range is clamped to the body, so an empty body or a start behind its
// end gives an empty text.
std::string TID3v2Frame::DecodeText(int64_t first, int64_t last, int encoding) const {
  const int64_t size = static_cast<int64_t>(fData.size());
  if (last >= size) last = size - 1;
  if (first < 0) first = 0;
  if (last < first) return "";
  const uint8_t* p = fData.data() + first;
  const size_t n = static_cast<size_t>(last - first + 1);
  // An odd last byte is dropped: 5 bytes make 2 units. TerminatedText relies on this.
  const size_t units = n / 2;

  std::string text;
  switch (encoding) {
    // A byte order mark decides the order and is skipped; without one the text is taken as
    // little-endian. The test n >= 2 also keeps units - 1 from wrapping.
    case kEncodingUtf16:
      if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF)
        text = Utf16Units(p + 2, units - 1, true);
      else if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE)
        text = Utf16Units(p + 2, units - 1, false);
      else
        text = Utf16Units(p, units, false);
      break;
    case kEncodingUtf16BE: text = Utf16Units(p, units, true); break;
    case kEncodingUtf8:
      // Round trip through UTF-16 so malformed bytes become U+FFFD.
      text = platform::Utf16ToUtf8(
          platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(p), n)));
      break;
    // The configured code page is tried only with auto-correction on; if it fails or yields
    // nothing, the ANSI conversion takes over.
    default: {
      const std::string_view bytes(reinterpret_cast<const char*>(p), n);
      if (!fAutoCorrectCodepage || !platform::CodePageToUtf8(bytes, fCharCode.CodePage, text) ||
          text.empty())
        text = platform::AnsiToUtf8(bytes);
      break;
    }
  }
  return platform::TrimControl(text);
}

// Returns the number of bytes put, not the new offset. UTF-16 is written little-endian behind a
// mark, so "A" becomes FF FE 41 00 and even an empty text takes 2 bytes.
size_t TID3v2Frame::EncodeText(const std::string& text, size_t offset, bool unicode) {
  if (!unicode) return PutBytes(platform::Utf8ToAnsi(text), offset);
  std::string bytes = {'\xFF', '\xFE'};
  for (char16_t unit : platform::Utf8ToUtf16(text)) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return PutBytes(bytes, offset);
}

// Overwrites in place and grows the body, but never shrinks it. Setters therefore clear fData
// first, or the tail of a longer old body would remain.
size_t TID3v2Frame::PutBytes(const std::string& bytes, size_t offset) {
  if (fData.size() < offset + bytes.size()) fData.resize(offset + bytes.size());
  std::copy(bytes.begin(), bytes.end(), fData.begin() + static_cast<std::ptrdiff_t>(offset));
  return bytes.size();
}

size_t TID3v2Frame::PutByte(uint8_t value, size_t offset) {
  return PutBytes(std::string(1, static_cast<char>(value)), offset);
}

// The width must match what TerminatedText looks for: two zero bytes for both UTF-16 encodings,
// one for 8-bit and UTF-8.
size_t TID3v2Frame::PutTerminator(int encoding, size_t offset) {
  const bool wide = encoding == kEncodingUtf16 || encoding == kEncodingUtf16BE;
  return PutBytes(std::string(wide ? 2 : 1, '\0'), offset);
}

}  // namespace rillwerk

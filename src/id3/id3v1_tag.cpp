/*
 * Reads, writes and removes a 128-byte tag block at the end of a stream or file. A read unpacks
 * the block into fixed byte fields, and a write packs those fields into a fresh block; text is
 * converted only when a getter or setter is called, so a changed code page applies to bytes
 * already read. The file operations open the file and hand it to the stream operations, which run
 * their work inside Guarded so that a stream error becomes a result code. Writing and removing
 * depend on SeekToTag leaving the stream at the tag's first byte.
 */
#include "id3/id3v1_tag.h"

#include <charconv>
#include <exception>
#include <memory>

#include "id3/error_report.h"
#include "id3/id3_genres.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/unicode.h"

namespace rillwerk {
namespace {

// Layout of the tag block.
struct TField {
  size_t offset;
  size_t length;
};
constexpr size_t kTagSize = TID3v1Tag::kSize;
constexpr std::string_view kMarker = TID3v1Tag::kMarker;
constexpr TField kMarkerField{0, kMarker.size()};
constexpr TField kTitleField{3, 30};
constexpr TField kArtistField{33, 30};
constexpr TField kAlbumField{63, 30};
constexpr TField kYearField{93, 4};
constexpr TField kCommentField{97, 30};     // ID3v1.0
constexpr TField kCommentV11Field{97, 28};  // ID3v1.1
constexpr size_t kV11ZeroByte = 125;        // 0 in ID3v1.1
constexpr size_t kTrackByte = 126;          // ID3v1.1 track, never 0
constexpr size_t kGenreByte = 127;

using TTagBlock = TID3v1Tag::TBlock;

std::string_view FieldOf(const TTagBlock& block, TField field) {
  return {reinterpret_cast<const char*>(block.data()) + field.offset, field.length};
}

// Bytes beyond the value's length are left as the block has them, zero in a fresh block: the year
// "99" is stored as '9', '9', 0, 0.
template <size_t N>
void PutField(TTagBlock& block, TField field, const TByteString<N>& value) {
  std::copy_n(value.Data.data(), std::min(value.Length, field.length), block.data() + field.offset);
}

// Reads until `count` bytes arrived or the stream ends.
size_t ReadFully(platform::TStream& stream, uint8_t* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    // One Read may deliver fewer bytes than asked for; 0 is taken as the end.
    const size_t got = stream.Read(buffer + done, count - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

// Opens an existing file and runs a stream operation on it. Errors while
// opening (or anything not caught by the operation) give `openError`.
template <typename Operation>
TMP3Error OnFile(const std::string& fileName, platform::TFileMode mode, TMP3Error openError,
                 Operation operation) {
  if (!platform::FileExists(fileName)) return MP3ERR_NoFile;
  std::unique_ptr<platform::TFileStream> stream;
  try {
    stream = std::make_unique<platform::TFileStream>(fileName, mode);
  } catch (const std::exception&) {
    return openError;
  }
  return operation(*stream);
}

}  // namespace

// Only a true result fixes the position. After false the stream may stand inside its last bytes,
// so callers set the position themselves before they write.
bool TID3v1Tag::SeekToTag(platform::TStream& stream) {
  const int64_t size = stream.GetSize();
  if (size < kSize) return false;
  stream.SetPosition(size - kSize);
  uint8_t marker[kMarkerField.length];
  if (ReadFully(stream, marker, sizeof marker) != sizeof marker) return false;
  if (std::string_view(reinterpret_cast<const char*>(marker), sizeof marker) != kMarker)
    return false;
  // Reading the marker moved the stream on by three bytes. The callers read, overwrite or cut from
  // the tag's start.
  stream.SetPosition(size - kSize);
  return true;
}

std::optional<TID3v1Tag::TBlock> TID3v1Tag::ReadBlock(platform::TStream& stream) {
  if (!SeekToTag(stream)) return std::nullopt;
  TBlock block;
  if (ReadFully(stream, block.data(), block.size()) != block.size()) return std::nullopt;
  return block;
}

void TID3v1Tag::PutBlock(platform::TStream& stream, const std::optional<TBlock>& block) {
  const bool has = SeekToTag(stream);
  if (!block && !has) return;
  if (!has) stream.SetPosition(stream.GetSize());
  if (block) stream.WriteBuffer(block->data(), block->size());
  // After a write the stream stands behind the block, so the cut takes nothing of it; without a
  // block it still stands at the old tag's start, so the cut removes all 128 bytes.
  if (!stream.TruncateHere()) throw platform::EStreamError("Stream cannot be shortened");
}

TID3v1Tag::TID3v1Tag() : FCharCode(kDefaultCodePage) { Clear(); }

void TID3v1Tag::Clear() {
  // Padded fields count at full length, so a cleared year reads as four NUL bytes, not as empty
  // text.
  for (String30* field : {&FTitle, &FArtist, &FAlbum, &FComment}) field->AssignPadded({});
  FYear.AssignPadded({});
  FTrack = 0;
  // Genre 0 is Blues: a tag made from nothing claims no genre.
  FGenre = kNoID3v1Genre;
  FVersion = 0;
  FExists = false;
}

TMP3Error TID3v1Tag::ReadFromStream(platform::TStream& stream) {
  Clear();
  const TMP3Error result = Guarded([&] { return ReadTag(stream); });
  // Each result but success leaves the object empty, so no caller sees fields of an earlier or
  // half-read tag.
  if (result != MP3ERR_None) Clear();
  return result;
}

TMP3Error TID3v1Tag::ReadTag(platform::TStream& stream) {
  TTagBlock block{};
  const int64_t size = stream.GetSize();
  // SeekToTag answers false both for a short stream and for a missing marker; here the two have
  // different results, so the steps are spelled out.
  if (size < kSize) return MP3ERR_SRead;
  stream.SetPosition(size - kSize);
  if (ReadFully(stream, block.data(), kTagSize) != kTagSize) return MP3ERR_SRead;
  if (FieldOf(block, kMarkerField) != kMarker) return ID3ERR_NoTag;

  FExists = true;
  // Both bytes zero means version 0: the comment then merely ended early, and it is read over its
  // full 30 bytes.
  FVersion = (block[kV11ZeroByte] == 0 && block[kTrackByte] != 0) ? 1 : 0;
  FTitle.AssignPadded(FieldOf(block, kTitleField));
  FArtist.AssignPadded(FieldOf(block, kArtistField));
  FAlbum.AssignPadded(FieldOf(block, kAlbumField));
  FYear.AssignPadded(FieldOf(block, kYearField));
  if (FVersion == 1) {
    FComment.AssignPadded(FieldOf(block, kCommentV11Field));
    FTrack = static_cast<uint8_t>(block[kTrackByte]);
  } else {
    FComment.AssignPadded(FieldOf(block, kCommentField));
    FTrack = 0;
  }
  FGenre = static_cast<uint8_t>(block[kGenreByte]);
  return MP3ERR_None;
}

TMP3Error TID3v1Tag::WriteToStream(platform::TStream& stream) {
  return Guarded([&] { return WriteTag(stream); });
}

TMP3Error TID3v1Tag::WriteTag(platform::TStream& stream) const { return WriteBlock(stream, true); }

TMP3Error TID3v1Tag::AppendToStream(platform::TStream& stream) const {
  return Guarded([&] { return WriteBlock(stream, false); });
}

// The block over a tag at the end (`overwriteTag`), otherwise behind the end.
TMP3Error TID3v1Tag::WriteBlock(platform::TStream& stream, bool overwriteTag) const {
  TTagBlock block{};
  std::copy(kMarker.begin(), kMarker.end(), block.begin());
  PutField(block, kTitleField, FTitle);
  PutField(block, kArtistField, FArtist);
  PutField(block, kAlbumField, FAlbum);
  PutField(block, kYearField, FYear);
  // The comment goes in at full length first; a track then replaces its last two bytes, which
  // leaves 28. The other order would let the comment wipe out the track.
  PutField(block, kCommentField, FComment);
  // The layout follows the track number, not the version that was read.
  if (FTrack != 0) {
    block[kV11ZeroByte] = 0;
    block[kTrackByte] = FTrack;
  }
  block[kGenreByte] = FGenre;

  // SeekToTag is not asked when appending, so a tag already at the end stays in front of the new
  // one.
  if (!overwriteTag || !SeekToTag(stream)) stream.SetPosition(stream.GetSize());
  return stream.Write(block.data(), kTagSize) == kTagSize ? MP3ERR_None : MP3ERR_SWrite;
}

TMP3Error TID3v1Tag::RemoveFromStream(platform::TStream& stream) {
  return Guarded([&] { return RemoveTag(stream); });
}

TMP3Error TID3v1Tag::RemoveTag(platform::TStream& stream) const {
  if (!SeekToTag(stream)) return ID3ERR_NoTag;
  // A stream that cannot be cut still holds the tag: say so rather than
  // report a removal that did not happen.
  return stream.TruncateHere() ? MP3ERR_None : MP3ERR_SWrite;
}

TMP3Error TID3v1Tag::ReadFromFile(const std::string& fileName) {
  return OnFile(fileName, platform::TFileMode::fmOpenRead, MP3ERR_FOpenR,
                [&](platform::TStream& stream) { return ReadFromStream(stream); });
}

TMP3Error TID3v1Tag::WriteToFile(const std::string& fileName) {
  return OnFile(fileName, platform::TFileMode::fmOpenReadWrite, MP3ERR_FOpenRW,
                [&](platform::TStream& stream) { return WriteToStream(stream); });
}

TMP3Error TID3v1Tag::RemoveFromFile(const std::string& fileName) {
  return OnFile(fileName, platform::TFileMode::fmOpenReadWrite, MP3ERR_FOpenRW,
                [&](platform::TStream& stream) { return RemoveFromStream(stream); });
}

std::string TID3v1Tag::ReadText(const String30& field) const {
  if (fAutoCorrectCodepage) {
    std::string text;
    if (platform::CodePageToUtf8(field.View(), FCharCode.CodePage, text) && !text.empty()) {
      return platform::TrimControl(text);
    }
  }
  return platform::TrimControl(platform::AnsiToUtf8(field.View()));
}

void TID3v1Tag::WriteText(String30& field, std::string_view value) const {
  std::string bytes;
  // The text goes wholly into one code page: if CharCode cannot take it, the bytes are filled anew
  // from the ANSI conversion.
  if (!(fAutoCorrectCodepage && !value.empty() &&
        platform::Utf8ToCodePage(value, FCharCode.CodePage, bytes))) {
    bytes = platform::Utf8ToAnsi(value);
  }
  field.AssignPadded(bytes);
}

std::string TID3v1Tag::Genre() const {
  return FGenre <= kLastID3v1Genre ? ID3Genres()[FGenre] : std::string();
}

void TID3v1Tag::SetGenre(std::string_view name) {
  const int index = ID3Genres().IndexOf(name);
  FGenre = static_cast<uint8_t>((index >= 0 && index <= kLastID3v1Genre) ? index : kNoID3v1Genre);
}

std::string TID3v1Tag::Track() const { return std::to_string(FTrack); }

void TID3v1Tag::SetTrack(std::string_view text) {
  // "4/12", the track and the count of tracks as ID3v2 writes them, is track 4.
  std::string_view track = text;
  const size_t slash = text.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view count = text.substr(slash + 1);
    const bool countIsDigits =
        !count.empty() && count.find_first_not_of("0123456789") == std::string_view::npos;
    // Only digits may follow the first slash: "4/x" and "4/12/13" leave an empty track, which ends
    // up as 0.
    track = countIsDigits ? text.substr(0, slash) : std::string_view();
  }
  // from_chars takes a '-' but no '+'.
  std::string_view digits = track;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int32_t number = 0;
  const char* last = digits.data() + digits.size();
  // With its '+' removed, "+-5" would pass as -5, so a second sign is refused here.
  const bool signOk =
      track.empty() || track.front() != '+' || digits.empty() || digits.front() != '-';
  const auto [end, error] = std::from_chars(digits.data(), last, number);
  // An unread rest ("12x"), no digits at all or a number too large for 32 bits gives 0.
  if (!signOk || error != std::errc() || end != last) number = 0;
  // 300 is stored as 44 and -1 as 255; 256 becomes 0, and the tag is then written without a track.
  FTrack = static_cast<uint8_t>(number & 0xFF);
}

}  // namespace rillwerk

/// @file
/// The 128-byte ID3v1 / ID3v1.1 tag at the end of an MP3 file.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "id3/code_page.h"
#include "id3/id3_genres.h"
#include "id3/mp3_error.h"
#include "platform/stream.h"

namespace rillwerk {

/// Bytes as they stand in the tag, with their own length (NULs allowed).
template <size_t N>
struct TByteString {
  std::array<char, N> Data{};  ///< the bytes, NUL behind Length
  size_t Length = 0;           ///< how many of them count
  /// The bytes that count.
  std::string_view View() const { return {Data.data(), Length}; }
  /// The first N bytes of `bytes`, length as given (at most N).
  void Assign(std::string_view bytes) {
    Data.fill('\0');
    Length = std::min(bytes.size(), N);
    std::copy_n(bytes.data(), Length, Data.data());
  }
  /// The first N bytes of `bytes`, NUL-padded to the full length N.
  void AssignPadded(std::string_view bytes) {
    Assign(bytes);
    Length = N;
  }
};

using String30 = TByteString<30>;  ///< a text field of the tag
using String4 = TByteString<4>;    ///< the year field

/// The ID3v1 (and ID3v1.1) tag: the last 128 bytes of a file, "TAG" and
/// fixed fields of 8-bit text. Texts go in and out as UTF-8, converted
/// from and to the system's ANSI code page (Windows-1252 on Linux), or
/// CharCode() with AutoCorrectCodepage. An object without a tag read is
/// empty and can be written.
class TID3v1Tag {
 public:
  /// The tag as it stands in a file: its last kSize bytes, beginning with
  /// the marker "TAG".
  static constexpr int64_t kSize = 128;
  static constexpr std::string_view kMarker = "TAG";  ///< the first three bytes
  using TBlock = std::array<uint8_t, kSize>;          ///< the tag's bytes
  /// True when the stream ends in a tag; the stream then stands at its start.
  /// Raises EStreamError.
  static bool SeekToTag(platform::TStream& stream);
  /// The tag's bytes at the end of the stream as they are, when it ends in one.
  static std::optional<TBlock> ReadBlock(platform::TStream& stream);
  /// Puts `block` in the place of the tag the stream ends in, or behind its
  /// end; without a block the tag is cut off. Raises EStreamError.
  static void PutBlock(platform::TStream& stream, const std::optional<TBlock>& block);

  TID3v1Tag();

  /// Empties every field (no genre: 255); the code-page settings stay.
  void Clear();

  /// Reads the tag the stream ends in. MP3ERR_None with one,
  /// ID3ERR_NoTag without (the object is then empty: no failure),
  /// MP3ERR_SRead for a stream shorter than a tag.
  TMP3Error ReadFromStream(platform::TStream& stream);
  /// Overwrites a tag at the end of the stream, or appends one.
  TMP3Error WriteToStream(platform::TStream& stream);
  /// Writes the tag behind the stream's end, whatever stands before it: the
  /// end of a new version of a file that is being built.
  TMP3Error AppendToStream(platform::TStream& stream) const;
  /// Cuts the tag off the end of the stream; the object is left as it is.
  TMP3Error RemoveFromStream(platform::TStream& stream);

  /// @name The stream operations on a file
  ///@{
  /// A missing file gives MP3ERR_NoFile and is never created; one that
  /// cannot be opened gives MP3ERR_FOpenR (reading) or MP3ERR_FOpenRW
  /// (writing, removing: the file is unchanged). Removing from a file
  /// without a tag gives ID3ERR_NoTag.
  TMP3Error ReadFromFile(const std::string& fileName);
  TMP3Error WriteToFile(const std::string& fileName);
  TMP3Error RemoveFromFile(const std::string& fileName);
  ///@}

  /// @name Presence
  ///@{
  /// Whether the last read found a tag.
  bool Exists() const { return FExists; }
  bool TagExists() const { return FExists; }
  ///@}
  /// 0: ID3v1.0 layout, 1: ID3v1.1 layout (with a track number).
  uint8_t Version() const { return FVersion; }

  /// @name Text fields
  ///@{
  /// UTF-8, trimmed of blanks and control characters. A value set keeps the first 30 bytes of its
  /// conversion (28 for the comment of an ID3v1.1 tag).
  std::string Title() const { return ReadText(FTitle); }
  void SetTitle(std::string_view value) { WriteText(FTitle, value); }
  std::string Artist() const { return ReadText(FArtist); }
  void SetArtist(std::string_view value) { WriteText(FArtist, value); }
  std::string Album() const { return ReadText(FAlbum); }
  void SetAlbum(std::string_view value) { WriteText(FAlbum, value); }
  std::string Comment() const { return ReadText(FComment); }
  void SetComment(std::string_view value) { WriteText(FComment, value); }
  ///@}

  /// The genre name; empty for a number beyond the ID3v1 range.
  std::string Genre() const;
  /// A name that is not an ID3v1 genre (ignoring case) stores "none".
  void SetGenre(std::string_view name);
  /// The track number as decimal text, "0" for none.
  std::string Track() const;
  /// Stores the low 8 bits of a decimal integer, also of one followed by
  /// "/" and the count of tracks; any other text stores 0.
  void SetTrack(std::string_view text);
  /// The stored year bytes, unaltered.
  std::string Year() const { return std::string(FYear.View()); }
  /// Stores the first four bytes as they are.
  void SetYear(std::string_view bytes) { FYear.Assign(bytes); }

  /// @name The code page of the 8-bit texts
  ///@{
  /// With AutoCorrectCodepage, texts are read and written in CharCode()
  /// where that converts them, else in the system's ANSI code page.
  const TCodePage& CharCode() const { return FCharCode; }
  void SetCharCode(const TCodePage& charCode) { FCharCode = charCode; }
  bool AutoCorrectCodepage() const { return fAutoCorrectCodepage; }
  void SetAutoCorrectCodepage(bool value) { fAutoCorrectCodepage = value; }
  ///@}

 private:
  TMP3Error ReadTag(platform::TStream& stream);
  TMP3Error WriteTag(platform::TStream& stream) const;
  TMP3Error WriteBlock(platform::TStream& stream, bool overwriteTag) const;
  TMP3Error RemoveTag(platform::TStream& stream) const;
  std::string ReadText(const String30& field) const;
  void WriteText(String30& field, std::string_view value) const;

  String30 FTitle;
  String30 FArtist;
  String30 FAlbum;
  String30 FComment;
  uint8_t FTrack = 0;
  String4 FYear;
  uint8_t FGenre = kNoID3v1Genre;
  bool FExists = false;
  uint8_t FVersion = 0;
  bool fAutoCorrectCodepage = false;
  TCodePage FCharCode;
};

}  // namespace rillwerk

/// @file
/// One frame of an ID3v2 tag (versions 2.2, 2.3, 2.4): its raw header, its
/// body, the flag rules, the text codec and the content accessors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "id3/code_page.h"
#include "id3/id3v2_frame_ids.h"
#include "platform/stream.h"

namespace rillwerk {

using TBuffer = std::vector<uint8_t>;  ///< bytes of a frame body, a picture, an object

/// Contents of the chapter, table of contents, volume, object and file
/// identifier frames (id3v2_frame_records.h).
struct TChapterContent;
struct TTableOfContentsContent;
struct TVolumeAdjustment;
struct TGeneralObject;
struct TUniqueFileID;

/// One frame of an ID3v2 tag: its ID, its header flags and its body, with
/// accessors that read and write the body by the frame's kind. A frame
/// whose body this library cannot interpret (compressed, encrypted) is kept
/// byte for byte and written back as it came. Frames live in
/// TID3v2Tag::Frames.
class TID3v2Frame {
 public:
  /// An empty frame. An ID that is not valid for the version becomes "XXX"
  /// (version 2) or "XXXX".
  TID3v2Frame(const std::string& frameID, uint8_t majorVersion);
  ~TID3v2Frame() = default;

  /// Reads the header bytes behind the ID (which the tag has just read) and
  /// the body. Raises EStreamError when the body cannot be read in full.
  /// `swappedSize`: the size field is coded the other way than the version
  /// says, as some taggers write it (a plain number in version 4, a
  /// synchsafe one in version 3); the frame is written back as the version
  /// says. `cutShort`: a body the stream ends in is taken as far as it goes.
  void ReadFromStream(platform::TStream& aStream, bool swappedSize = false, bool cutShort = false);
  /// Header and body; never with frame-level unsynchronisation or a data
  /// length indicator. Raises EStreamError when the body is too large for
  /// the version's size field.
  void WriteToStream(platform::TStream& aStream);
  /// Header and body with frame-level unsynchronisation (version 4 tags).
  /// Versions 2 and 3 have no such flag; their frames are written plainly.
  void WriteUnsyncedToStream(platform::TStream& aStream);
  /// Appends the body to `data` at its position.
  void GetData(platform::TStream& data) const;
  /// Replaces the body by the whole of `data`; flags stay as they are.
  void SetData(platform::TStream& data);

  /// The kind of body the ID stands for (text, URL, comment, picture, ...).
  TID3v2FrameTypes FrameType() const;
  /// The ID's meaning in words ("Title/Songname/Content description").
  std::string FrameTypeDescription() const;
  /// The ID as it stands in the tag ("TIT2"; "TT2" in version 2.2).
  const std::string& FrameIDString() const { return fIDString; }
  /// The table row of the ID, cached once found.
  TFrameIDs FrameID() const;

  /// @name Header flags
  ///@{
  /// In the frame's version (version 2.2 frames have none). The preservation flags say whether a
  /// tagger keeps the frame when it changes the tag or the file; compression, encryption, an
  /// unknown format flag make the body one that is kept but not interpreted.
  bool FlagTagAlterPreservation() const;
  bool FlagFileAlterPreservation() const;
  bool FlagReadOnly() const;
  bool FlagCompression() const;
  bool FlagEncryption() const;
  bool FlagGroupingIndentity() const;
  void SetFlagGroupingIndentity(bool value);
  bool FlagUnsynchronisation() const;
  bool FlagDataLengthIndicator() const;
  bool FlagUnknownStatus() const;
  bool FlagUnknownEncoding() const;
  ///@}

  /// Takes the preservation, read-only and grouping flags (and the group
  /// byte) of a frame of any version, in this frame's version's bit places.
  void TakeFlagsOf(const TID3v2Frame& other);
  /// Whether the body can be interpreted (no compression, encryption or
  /// undefined format flag).
  bool Parsable() const { return fParsable; }

  /// @name Grouping
  ///@{
  /// The group byte of a frame with the grouping flag.
  uint8_t GroupID() const { return fGroupID; }
  void SetGroupID(uint8_t value) { fGroupID = value; }
  ///@}
  /// The body's size in bytes.
  int32_t DataSize() const { return static_cast<int32_t>(fData.size()); }
  /// @name Character settings
  ///@{
  /// Character settings (see TID3v2Tag, which hands its own to its frames).
  bool AlwaysWriteUnicode() const { return fAlwaysWriteUnicode; }
  void SetAlwaysWriteUnicode(bool value) { fAlwaysWriteUnicode = value; }
  bool AutoCorrectCodepage() const { return fAutoCorrectCodepage; }
  void SetAutoCorrectCodepage(bool value) { fAutoCorrectCodepage = value; }
  const TCodePage& CharCode() const { return fCharCode; }
  void SetCharCode(const TCodePage& value) { fCharCode = value; }
  ///@}
  /// The major version of the tag the frame belongs to (2, 3 or 4).
  uint8_t Version() const { return fVersion; }

  /// @name Contents by the frame's kind
  ///@{
  /// Texts are UTF-8; "8-bit" values (language, MIME type, e-mail, owner
  /// ID, URL) are raw byte strings. A getter gives empty values (and false)
  /// for a body that cannot be interpreted or is not of its kind; the
  /// parameters passed by reference receive the frame's other fields (the
  /// description, the language, the e-mail). A setter replaces the whole
  /// body, in UTF-16 where a text needs it (or AlwaysWriteUnicode).
  std::string GetText() const;
  void SetText(const std::string& value);
  /// A text frame's values: version 2.4 separates them by the encoding's
  /// terminator, and readers take such a separator in any version. Written
  /// in version 2.4 separated so; versions 2.2 and 2.3 have no separator,
  /// and the values are joined by "/" as their readers split them.
  std::vector<std::string> GetTextList() const;
  void SetTextList(const std::vector<std::string>& values);
  std::string GetUserText(std::string& description) const;
  void SetUserText(const std::string& description, const std::string& value);
  /// The values of a user text frame, as GetTextList and SetTextList.
  std::vector<std::string> GetUserTextList(std::string& description) const;
  void SetUserTextList(const std::string& description, const std::vector<std::string>& values);
  std::string GetCommentsLyrics(std::string& language, std::string& description) const;
  void SetCommentsLyrics(const std::string& language, const std::string& description,
                         const std::string& value);
  std::string GetURL() const;
  void SetURL(const std::string& value);
  std::string GetUserdefinedURL(std::string& description) const;
  void SetUserdefinedURL(const std::string& description, const std::string& url);
  /// Appends the picture bytes to `pictureData` at its position.
  bool GetPicture(std::string& mime, uint8_t& picType, std::string& description,
                  platform::TStream& pictureData) const;
  /// The same without a copy: `bytes` points at the picture in the frame's
  /// body and stays valid until the frame is changed or destroyed; `size`
  /// is 0 (and `bytes` null) when the body holds no picture bytes.
  bool GetPicture(std::string& mime, uint8_t& picType, std::string& description,
                  const uint8_t*& bytes, size_t& size) const;
  void SetPicture(const std::string& mime, uint8_t picType, const std::string& description,
                  platform::TStream& pictureData);
  uint8_t GetRating(std::string& userEMail) const;
  void SetRating(const std::string& userEMail, uint8_t value);
  uint32_t GetPersonalPlayCounter(std::string& userEMail) const;
  void SetPersonalPlayCounter(const std::string& userEMail, uint32_t value);
  /// Appends the private data to `data` at its position.
  bool GetPrivateFrame(std::string& ownerID, platform::TStream& data) const;
  void SetPrivateFrame(const std::string& ownerID, platform::TStream& data);
  ///@}

  /// @name Record contents (CHAP, CTOC, RVA2, GEOB, UFID)
  ///@{
  /// A getter is true when it read the body, and false, leaving what it
  /// cannot read as it was, for a body that is not of that kind, too short,
  /// or cannot be interpreted; chapters and tables of contents exist from
  /// version 2.3 on. A setter replaces the body.
  bool GetChapter(TChapterContent& chapter) const;
  void SetChapter(const TChapterContent& chapter);
  bool GetTableOfContents(TTableOfContentsContent& toc) const;
  void SetTableOfContents(const TTableOfContentsContent& toc);
  bool GetVolumeAdjustment(TVolumeAdjustment& volume) const;
  bool GetGeneralObject(TGeneralObject& object) const;
  bool GetUniqueFileID(TUniqueFileID& id) const;
  ///@}

 private:
  /// Numbers into the flag mask table.
  enum TFrameFlag {
    kFlagTagAlterPreservation,
    kFlagFileAlterPreservation,
    kFlagReadOnly,
    kFlagUnknownStatus,
    kFlagCompression,
    kFlagEncryption,
    kFlagGroupingIdentity,
    kFlagUnsynchronisation,
    kFlagDataLengthIndicator,
    kFlagUnknownFormat,
  };

  bool IsValidFrameID() const;
  uint8_t FlagMask(TFrameFlag flag) const;
  bool AnyFlagBit(TFrameFlag flag) const;
  void SetFlag(TFrameFlag flag);
  void ClearFlag(TFrameFlag flag);
  void ResetChangedFlags();
  void UpdateSizeField();
  void UpdateSizeField(uint64_t length);
  uint64_t SizeField(bool swappedSize = false) const;
  void WriteHeaderAndBody(platform::TStream& aStream, const TBuffer& body);

  static int EncodingOf(uint8_t value);
  static bool NeedsUnicode(const std::string& text);
  std::string DecodeText(int64_t first, int64_t last, int encoding) const;
  size_t EncodeText(const std::string& text, size_t offset, bool unicode);
  size_t PutBytes(const std::string& bytes, size_t offset);
  size_t PutByte(uint8_t value, size_t offset);
  size_t PutTerminator(int encoding, size_t offset);
  /// Decodes the terminated text from `start`; `next` is the index behind its
  /// terminator (the body length when there is none).
  std::string TerminatedText(size_t start, int encoding, size_t& next) const;
  /// The terminated texts from `start` to the end of the body.
  std::vector<std::string> TextValues(size_t start, int encoding) const;
  /// Puts `values` from `offset` on as SetTextList describes; returns the end.
  size_t PutTextValues(const std::vector<std::string>& values, size_t offset, bool unicode);
  std::string Bytes(size_t first, size_t end) const;
  /// The bytes up to the next NUL from `start`; `next` is the index behind it.
  std::string NulTerminatedBytes(size_t start, size_t& next) const;
  /// The frames embedded in the body from `start` on (chapters, tables of
  /// contents), as far as they can be read.
  std::vector<std::unique_ptr<TID3v2Frame>> EmbeddedFrames(size_t start) const;
  void PutEmbeddedFrames(const std::vector<std::unique_ptr<TID3v2Frame>>& frames);
  void ReplaceBody(TBuffer body);

  uint8_t fVersion;
  std::string fIDString;
  mutable TFrameIDs fID = IDv2_UNKNOWN;
  TBuffer fHeader;
  TBuffer fData;
  uint8_t fGroupID = 0;
  int32_t fDataLength = 0;
  bool fAlwaysWriteUnicode = false;
  bool fAutoCorrectCodepage = false;
  TCodePage fCharCode = kDefaultCodePage;
  bool fParsable = true;
};

}  // namespace rillwerk

// One frame of an ID3v2 tag (versions 2.2, 2.3, 2.4): its raw header, its
// body, the flag rules, the text codec and the content accessors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "id3/code_page.h"
#include "id3/id3v2_frame_ids.h"
#include "platform/stream.h"

namespace rillwerk {

using TBuffer = std::vector<uint8_t>;

class TID3v2Frame {
 public:
  // An empty frame. An ID that is not valid for the version becomes "XXX"
  // (version 2) or "XXXX".
  TID3v2Frame(const std::string& frameID, uint8_t majorVersion);
  ~TID3v2Frame() = default;

  // Reads the header bytes behind the ID (which the tag has just read) and
  // the body. Raises EStreamError when the body cannot be read in full.
  // `swappedSize`: the size field is coded the other way than the version
  // says, as some taggers write it (a plain number in version 4, a
  // synchsafe one in version 3); the frame is written back as the version
  // says. `cutShort`: a body the stream ends in is taken as far as it goes.
  void ReadFromStream(platform::TStream& aStream, bool swappedSize = false, bool cutShort = false);
  // Header and body; never with frame-level unsynchronisation or a data
  // length indicator. Raises EStreamError when the body is too large for
  // the version's size field.
  void WriteToStream(platform::TStream& aStream);
  // Header and body with frame-level unsynchronisation (version 4 tags).
  // Versions 2 and 3 have no such flag; their frames are written plainly.
  void WriteUnsyncedToStream(platform::TStream& aStream);
  // Appends the body to `data` at its position.
  void GetData(platform::TStream& data) const;
  // Replaces the body by the whole of `data`; flags stay as they are.
  void SetData(platform::TStream& data);

  TID3v2FrameTypes FrameType() const;
  std::string FrameTypeDescription() const;
  const std::string& FrameIDString() const { return fIDString; }
  // The table row of the ID, cached once found.
  TFrameIDs FrameID() const;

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

  uint8_t GroupID() const { return fGroupID; }
  void SetGroupID(uint8_t value) { fGroupID = value; }
  int32_t DataSize() const { return static_cast<int32_t>(fData.size()); }
  bool AlwaysWriteUnicode() const { return fAlwaysWriteUnicode; }
  void SetAlwaysWriteUnicode(bool value) { fAlwaysWriteUnicode = value; }
  bool AutoCorrectCodepage() const { return fAutoCorrectCodepage; }
  void SetAutoCorrectCodepage(bool value) { fAutoCorrectCodepage = value; }
  const TCodePage& CharCode() const { return fCharCode; }
  void SetCharCode(const TCodePage& value) { fCharCode = value; }
  uint8_t Version() const { return fVersion; }

  // Content accessors (id3v2_frame_contents.cpp). Texts are UTF-8; "8-bit"
  // values (language, MIME type, e-mail, owner ID, URL) are raw byte strings.
  // Getters give empty values for frames whose body cannot be interpreted.
  std::string GetText() const;
  void SetText(const std::string& value);
  std::string GetUserText(std::string& description) const;
  void SetUserText(const std::string& description, const std::string& value);
  std::string GetCommentsLyrics(std::string& language, std::string& description) const;
  void SetCommentsLyrics(const std::string& language, const std::string& description,
                         const std::string& value);
  std::string GetURL() const;
  void SetURL(const std::string& value);
  std::string GetUserdefinedURL(std::string& description) const;
  void SetUserdefinedURL(const std::string& description, const std::string& url);
  // Appends the picture bytes to `pictureData` at its position.
  bool GetPicture(std::string& mime, uint8_t& picType, std::string& description,
                  platform::TStream& pictureData) const;
  void SetPicture(const std::string& mime, uint8_t picType, const std::string& description,
                  platform::TStream& pictureData);
  uint8_t GetRating(std::string& userEMail) const;
  void SetRating(const std::string& userEMail, uint8_t value);
  uint32_t GetPersonalPlayCounter(std::string& userEMail) const;
  void SetPersonalPlayCounter(const std::string& userEMail, uint32_t value);
  // Appends the private data to `data` at its position.
  bool GetPrivateFrame(std::string& ownerID, platform::TStream& data) const;
  void SetPrivateFrame(const std::string& ownerID, platform::TStream& data);

 private:
  // Numbers into the flag mask table.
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
  // Decodes the terminated text from `start`; `next` is the index behind its
  // terminator (the body length when there is none).
  std::string TerminatedText(size_t start, int encoding, size_t& next) const;
  std::string Bytes(size_t first, size_t end) const;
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

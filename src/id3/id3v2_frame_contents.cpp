// The byte layouts inside frame bodies: text, user text, comment/lyrics, URL,
// user URL, picture, popularimeter and private data.
#include <algorithm>
#include <cctype>

#include "id3/id3v2_frame.h"
#include "id3/id3v2_frame_stream.h"
#include "platform/unicode.h"

namespace rillwerk {
namespace {

// The setters write only these two encodings, while the getters accept all four that EncodingOf
// lets through.
constexpr uint8_t kEnc8Bit = 0;
constexpr uint8_t kEncUnicode = 1;
constexpr uint8_t kNul = 0x00;

// Shortest bodies that hold anything beyond their fixed fields.
constexpr size_t kMinUserTextBody = 3;
// The encoding byte, three language bytes and one more.
constexpr size_t kMinCommentBody = 5;
constexpr size_t kMinUserURLBody = 2;
// Encoding, three format letters, picture type, description terminator and one picture byte: 1 + 3
// + 1 + 1 + 1. GetPicture depends on it when it reads the type without a check of its own.
constexpr size_t kMinPictureBodyV2 = 7;
constexpr size_t kMinPictureBodyV3 = 5;

constexpr size_t kLanguageLength = 3;
constexpr const char* kDefaultLanguage = "eng";
constexpr size_t kImageFormatLength = 3;
constexpr uint8_t kMaxPictureType = 20;
constexpr size_t kCounterBytes = 4;

uint8_t EncodingByte(bool unicode) { return unicode ? kEncUnicode : kEnc8Bit; }

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many characters from `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative values other than EOF, which a plain char
           // above 0x7F can be.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The three-letter image format of a version 2 picture.
std::string ImageFormat(const std::string& mime) {
  // A three-letter value such as "GIF" passes unchanged. Otherwise "image/png" in either case
  // gives "PNG", and the rest, an empty type included, gives "JPG".
  if (mime.size() == kImageFormatLength) return mime;
  return EqualsIgnoringCase(mime, "image/png") ? "PNG" : "JPG";
}

}  // namespace

// ---- Helpers on the body ----

std::string TID3v2Frame::Bytes(size_t first, size_t end) const {
  // `end` is exclusive here, unlike the inclusive `last` of DecodeText. Both limits may lie behind
  // the body; the result is then shortened or empty.
  end = std::min(end, fData.size());
  if (first >= end) return "";
  return std::string(fData.begin() + static_cast<std::ptrdiff_t>(first),
                     fData.begin() + static_cast<std::ptrdiff_t>(end));
}

std::string TID3v2Frame::TerminatedText(size_t start, int encoding, size_t& next) const {
  const size_t size = fData.size();
  const bool wide = encoding == 1 || encoding == 2;
  const size_t step = wide ? 2 : 1;
  // Steps in whole units from `start`, so zeros that straddle two units do not end the text. In 41
  // 00 00 01 00 00 the terminator is the pair at offset 4, not the one at offset 1.
  for (size_t p = start; p + step <= size; p += step) {
    if (fData[p] == kNul && (!wide || fData[p + 1] == kNul)) {
      next = p + step;
      // The range includes the byte at `p`. In UTF-16 this makes an odd count, and DecodeText
      // drops the extra byte; in the one-byte encodings the NUL is passed along and left to
      // TrimControl.
      return DecodeText(static_cast<int64_t>(start), static_cast<int64_t>(p), encoding);
    }
  }
  // No terminator: the text runs to the end of the body.
  next = size;
  return DecodeText(static_cast<int64_t>(start), static_cast<int64_t>(size) - 1, encoding);
}

// For setters that build the whole body beforehand. Clearing the flags also makes a formerly
// compressed or encrypted frame readable by the getters again.
void TID3v2Frame::ReplaceBody(TBuffer body) {
  fData = std::move(body);
  ResetChangedFlags();
  UpdateSizeField();
}

// ---- Text ----

std::string TID3v2Frame::GetText() const {
  // Decodes everything behind the encoding byte in one piece; splitting into values is left to
  // GetTextList.
  if (!fParsable || fData.empty()) return "";
  return DecodeText(1, static_cast<int64_t>(fData.size()) - 1, EncodingOf(fData[0]));
}

void TID3v2Frame::SetText(const std::string& value) { SetTextList({value}); }

// TerminatedText moves `next` forward on each pass, so the loop ends. The bytes 61 00 00 62 give
// three values with an empty one in the middle, while a terminator at the very end adds no further
// value.
std::vector<std::string> TID3v2Frame::TextValues(size_t start, int encoding) const {
  std::vector<std::string> values;
  size_t next = start;
  while (next < fData.size()) values.push_back(TerminatedText(next, encoding, next));
  return values;
}

namespace {

// What a version without a value separator reads as several values.
constexpr char kOldValueSeparator[] = "/";
constexpr uint8_t kVersionWithSeparator = 4;

// The test comes in as a pointer because NeedsUnicode is a private member, which this free
// function could not name itself.
bool AnyNeedsUnicode(const std::vector<std::string>& values, bool (*needs)(const std::string&)) {
  return std::any_of(values.begin(), values.end(), needs);
}

std::string Joined(const std::vector<std::string>& values) {
  std::string text;
  // The separator depends on the text so far, not on the position: leading empty values leave no
  // "/", while later ones do. "a", "" and "b" give "a//b".
  for (const std::string& value : values) text += (text.empty() ? "" : kOldValueSeparator) + value;
  return text;
}

}  // namespace

// Returns the end offset, whereas the Put helpers return a byte count.
size_t TID3v2Frame::PutTextValues(const std::vector<std::string>& values, size_t offset,
                                  bool unicode) {
  const uint8_t encoding = EncodingByte(unicode);
  if (fVersion != kVersionWithSeparator)
    return offset + EncodeText(Joined(values), offset, unicode);
  for (size_t i = 0; i < values.size(); ++i) {
    // Terminators go between values only, none behind the last. With 8-bit text from offset 1, "a"
    // and "b" take offsets 1 and 3 with a NUL at 2, and the result is 4.
    if (i > 0) offset += PutTerminator(encoding, offset);
    offset += EncodeText(values[i], offset, unicode);
  }
  return offset;
}

std::vector<std::string> TID3v2Frame::GetTextList() const {
  // A body with just the encoding byte passes this test and still gives an empty list, since there
  // is nothing from index 1 on.
  if (!fParsable || fData.empty()) return {};
  return TextValues(1, EncodingOf(fData[0]));
}

void TID3v2Frame::SetTextList(const std::vector<std::string>& values) {
  // One encoding byte covers the whole body, so a single value that needs UTF-16 puts the others
  // in UTF-16 too.
  const bool unicode = fAlwaysWriteUnicode || AnyNeedsUnicode(values, NeedsUnicode);
  fData.clear();
  // PutByte returns 1, which is also the offset of the first value behind the encoding byte.
  PutTextValues(values, PutByte(EncodingByte(unicode), 0), unicode);
  ResetChangedFlags();
  UpdateSizeField();
}

// ---- User text ----

std::vector<std::string> TID3v2Frame::GetUserTextList(std::string& description) const {
  // Cleared before the checks, so that an early return does not leave the caller's old text in
  // place.
  description.clear();
  if (!fParsable || fData.size() < kMinUserTextBody) return {};
  const int encoding = EncodingOf(fData[0]);
  size_t next = 0;
  description = TerminatedText(1, encoding, next);
  // `next` is behind the description's terminator, or at the body's end if there is none; the list
  // is then empty.
  return TextValues(next, encoding);
}

void TID3v2Frame::SetUserTextList(const std::string& description,
                                  const std::vector<std::string>& values) {
  const bool unicode =
      fAlwaysWriteUnicode || AnyNeedsUnicode(values, NeedsUnicode) || NeedsUnicode(description);
  const uint8_t encoding = EncodingByte(unicode);
  fData.clear();
  size_t pos = PutByte(encoding, 0);
  pos += EncodeText(description, pos, unicode);
  // Written even for an empty description, since a reader finds the first value only by this
  // terminator.
  pos += PutTerminator(encoding, pos);
  PutTextValues(values, pos, unicode);
  ResetChangedFlags();
  UpdateSizeField();
}

std::string TID3v2Frame::GetUserText(std::string& description) const {
  description.clear();
  if (!fParsable || fData.size() < kMinUserTextBody) return "";
  const int encoding = EncodingOf(fData[0]);
  size_t next = 0;
  description = TerminatedText(1, encoding, next);
  // Takes the rest as one text, without splitting it as GetUserTextList does.
  return DecodeText(static_cast<int64_t>(next), static_cast<int64_t>(fData.size()) - 1, encoding);
}

void TID3v2Frame::SetUserText(const std::string& description, const std::string& value) {
  SetUserTextList(description, {value});
}

// ---- Comments and lyrics ----

std::string TID3v2Frame::GetCommentsLyrics(std::string& language, std::string& description) const {
  language.clear();
  description.clear();
  if (!fParsable || fData.size() < kMinCommentBody) return "";
  const int encoding = EncodingOf(fData[0]);
  // The language is three raw bytes at indexes 1 to 3, outside the text encoding, so the
  // description starts at 4.
  language = Bytes(1, 1 + kLanguageLength);
  size_t next = 0;
  description = TerminatedText(1 + kLanguageLength, encoding, next);
  return DecodeText(static_cast<int64_t>(next), static_cast<int64_t>(fData.size()) - 1, encoding);
}

void TID3v2Frame::SetCommentsLyrics(const std::string& language, const std::string& description,
                                    const std::string& value) {
  const bool unicode = fAlwaysWriteUnicode || NeedsUnicode(value) || NeedsUnicode(description);
  const uint8_t encoding = EncodingByte(unicode);
  fData.clear();
  size_t pos = PutByte(encoding, 0);
  // The field has a fixed width and the getter reads the description from index 4, so a language
  // of another length is replaced instead of shifting what follows.
  pos += PutBytes(language.size() == kLanguageLength ? language : kDefaultLanguage, pos);
  pos += EncodeText(description, pos, unicode);
  pos += PutTerminator(encoding, pos);
  // The value needs no terminator, as it runs to the end of the body. With "eng", no description
  // and "Hi" in 8-bit text the body is 1 + 3 + 1 + 2 = 7 bytes.
  EncodeText(value, pos, unicode);
  ResetChangedFlags();
  UpdateSizeField();
}

// ---- URLs ----

std::string TID3v2Frame::GetURL() const {
  if (!fParsable) return "";
  // This body has no encoding byte; the URL starts at index 0.
  return Bytes(0, fData.size());
}

void TID3v2Frame::SetURL(const std::string& value) {
  fData.clear();
  // An empty URL is stored as one space, which keeps the body from being empty; GetURL returns
  // that space.
  PutBytes(value.empty() ? " " : value, 0);
  ResetChangedFlags();
  UpdateSizeField();
}

std::string TID3v2Frame::GetUserdefinedURL(std::string& description) const {
  description.clear();
  if (!fParsable || fData.size() < kMinUserURLBody) return "";
  size_t next = 0;
  description = TerminatedText(1, EncodingOf(fData[0]), next);
  return platform::TrimControl(Bytes(next, fData.size()));
}

void TID3v2Frame::SetUserdefinedURL(const std::string& description, const std::string& url) {
  // Only the description decides the encoding, because the URL is written as raw bytes either way.
  const bool unicode = NeedsUnicode(description);
  const uint8_t encoding = EncodingByte(unicode);
  fData.clear();
  size_t pos = PutByte(encoding, 0);
  pos += EncodeText(description, pos, unicode);
  pos += PutTerminator(encoding, pos);
  PutBytes(url, pos);
  ResetChangedFlags();
  UpdateSizeField();
}

// ---- Pictures ----

bool TID3v2Frame::GetPicture(std::string& mime, uint8_t& picType, std::string& description,
                             platform::TStream& pictureData) const {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  const bool found = GetPicture(mime, picType, description, bytes, size);
  // When no picture was found `size` is 0, so nothing is there to append.
  AppendBytes(pictureData, bytes, size);
  return found;
}

bool TID3v2Frame::GetPicture(std::string& mime, uint8_t& picType, std::string& description,
                             const uint8_t*& bytes, size_t& size) const {
  mime.clear();
  description.clear();
  bytes = nullptr;
  size = 0;
  const size_t minimum = fVersion == 2 ? kMinPictureBodyV2 : kMinPictureBodyV3;
  if (!fParsable || fData.size() < minimum) {
    picType = 0;
    return false;
  }
  const int encoding = EncodingOf(fData[0]);
  size_t descriptionStart = 0;
  bool typeFound = true;
  if (fVersion == 2) {
    mime = Bytes(1, 1 + kImageFormatLength);
    picType = fData[1 + kImageFormatLength];
    descriptionStart = 2 + kImageFormatLength;
  } else {
    // Finds the end of the MIME type. For "image/png" the NUL is at 10, the picture type at 11 and
    // the description starts at 12. Without a NUL, mimeEnd equals the body size, no type is read
    // and the search below ends at the body's end.
    const auto nul = std::find(fData.begin() + 1, fData.end(), kNul);
    const size_t mimeEnd = static_cast<size_t>(nul - fData.begin());
    mime = Bytes(1, mimeEnd);
    typeFound = mimeEnd + 1 < fData.size();
    if (typeFound) picType = fData[mimeEnd + 1];
    descriptionStart = mimeEnd + 2;
  }
  size_t next = 0;
  description = TerminatedText(descriptionStart, encoding, next);
  // No bytes are left for a picture. The MIME type and description found so far stay filled in.
  if (next >= fData.size()) return false;
  bytes = fData.data() + next;
  size = fData.size() - next;
  return typeFound;
}

void TID3v2Frame::SetPicture(const std::string& mime, uint8_t picType,
                             const std::string& description, platform::TStream& pictureData) {
  // Read before the body is cleared, so the frame keeps its old contents should the read throw.
  const TBuffer picture = ReadWhole(pictureData);
  // Types above 20 are stored as 0.
  if (picType > kMaxPictureType) picType = 0;
  const bool unicode = NeedsUnicode(description);
  const uint8_t encoding = EncodingByte(unicode);
  fData.clear();
  size_t pos = PutByte(encoding, 0);
  // Version 2 has a format of fixed width without a terminator; later versions have a MIME type
  // that ends with a NUL.
  if (fVersion == 2) {
    pos += PutBytes(ImageFormat(mime), pos);
  } else {
    pos += PutBytes(mime, pos);
    pos += PutByte(kNul, pos);
  }
  pos += PutByte(picType, pos);
  pos += EncodeText(description, pos, unicode);
  pos += PutTerminator(encoding, pos);
  // fData was cleared above, so its end is exactly behind the description's terminator.
  fData.insert(fData.end(), picture.begin(), picture.end());
  ResetChangedFlags();
  UpdateSizeField();
}

// ---- Popularimeter ----

uint8_t TID3v2Frame::GetRating(std::string& userEMail) const {
  userEMail.clear();
  if (!fParsable) return 0;
  const auto nul = std::find(fData.begin(), fData.end(), kNul);
  const size_t emailEnd = static_cast<size_t>(nul - fData.begin());
  userEMail = Bytes(0, emailEnd);
  // A body without a NUL is taken as an address only, and the rating is then 0.
  return emailEnd + 1 < fData.size() ? fData[emailEnd + 1] : 0;
}

uint32_t TID3v2Frame::GetPersonalPlayCounter(std::string& userEMail) const {
  userEMail.clear();
  if (!fParsable) return 0;
  const auto nul = std::find(fData.begin(), fData.end(), kNul);
  const size_t emailEnd = static_cast<size_t>(nul - fData.begin());
  userEMail = Bytes(0, emailEnd);
  const size_t counterStart = emailEnd + 2;
  // The first test keeps the unsigned subtraction from wrapping. Only a counter of exactly four
  // bytes is read; a missing one or another width gives 0.
  if (counterStart > fData.size() || fData.size() - counterStart != kCounterBytes) return 0;
  uint32_t counter = 0;
  // Big-endian: 00 00 01 2C gives 300.
  for (size_t i = 0; i < kCounterBytes; ++i) counter = (counter << 8) | fData[counterStart + i];
  return counter;
}

namespace {

TBuffer PopularimeterBody(const std::string& userEMail, uint8_t rating, uint32_t counter) {
  TBuffer body(userEMail.begin(), userEMail.end());
  body.push_back(kNul);
  body.push_back(rating);
  // A zero counter is left out, and the getter returns 0 for a missing one. The shift runs 24, 16,
  // 8, 0 and must be signed, because the loop ends when it drops below zero.
  if (counter != 0)
    for (int shift = static_cast<int>(8 * (kCounterBytes - 1)); shift >= 0; shift -= 8)
      body.push_back(static_cast<uint8_t>(counter >> shift));
  return body;
}

}  // namespace

void TID3v2Frame::SetRating(const std::string& userEMail, uint8_t value) {
  std::string oldEMail;
  // Fetched before ReplaceBody discards the old body, so a new rating keeps the play count. A body
  // that is not parsable contributes 0.
  const uint32_t counter = GetPersonalPlayCounter(oldEMail);
  ReplaceBody(PopularimeterBody(userEMail, value, counter));
}

void TID3v2Frame::SetPersonalPlayCounter(const std::string& userEMail, uint32_t value) {
  std::string oldEMail;
  // The reverse of SetRating: the rating is carried over and the counter replaced.
  const uint8_t rating = GetRating(oldEMail);
  ReplaceBody(PopularimeterBody(userEMail, rating, value));
}

// ---- Private data ----

bool TID3v2Frame::GetPrivateFrame(std::string& ownerID, platform::TStream& data) const {
  ownerID.clear();
  if (!fParsable) return false;
  const auto nul = std::find(fData.begin(), fData.end(), kNul);
  const size_t ownerEnd = static_cast<size_t>(nul - fData.begin());
  ownerID = Bytes(0, ownerEnd);
  // False without a NUL or with nothing behind it; the owner ID is filled in all the same.
  if (ownerEnd + 1 >= fData.size()) return false;
  AppendBytes(data, fData.data() + ownerEnd + 1, fData.size() - ownerEnd - 1);
  return true;
}

void TID3v2Frame::SetPrivateFrame(const std::string& ownerID, platform::TStream& data) {
  // Reads the data before the frame is touched, as SetPicture does.
  const TBuffer bytes = ReadWhole(data);
  TBuffer body(ownerID.begin(), ownerID.end());
  body.push_back(kNul);
  body.insert(body.end(), bytes.begin(), bytes.end());
  ReplaceBody(std::move(body));
}

}  // namespace rillwerk

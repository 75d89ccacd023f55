// Reading and changing an ID3v2 tag by meaning: each accessor picks the
// frame of the right kind and hands the body to the frame's content code.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "id3/id3_genres.h"
#include "id3/id3_timestamp.h"
#include "id3/id3v2_tag.h"
#include "platform/unicode.h"

namespace rillwerk {
namespace {

// The e-mail of a popularimeter frame made for the caller "*".
constexpr char kLibraryIdentification[] = "Rillwerk, https://rillwerk.sondrel.org";
// Wildcard for the comment, lyrics, picture and popularimeter lookups. The lookups for user texts,
// user-defined URLs and private frames compare it literally, like other text.
constexpr char kAnyValue[] = "*";
constexpr char kDefaultLanguage[] = "eng";
constexpr size_t kLanguageLength = 3;
constexpr char kDefaultPictureMime[] = "image/jpeg";
// Tells SetRatingAndCounter to leave that half alone. The parameters are 64 bits wide, so -1 stays
// distinct from every 32-bit counter value.
constexpr int64_t kUnchanged = -1;
constexpr int kNotFound = -1;
// The version whose year frame holds the whole time stamp.
constexpr uint8_t kStampInOneFrame = 4;
constexpr long kGenreNotANumber = 255;

// Compares code point by code point after decoding, so letters that take several UTF-8 bytes are
// folded too. The size test must come first because std::equal reads as many elements from y as x
// has. Folding is one to one, so texts of different length never match.
bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  std::u32string x = platform::Utf8ToUtf32(a), y = platform::Utf8ToUtf32(b);
  return x.size() == y.size() &&
         std::equal(x.begin(), x.end(), y.begin(), [](char32_t p, char32_t q) {
           return platform::ToLowerCase(p) == platform::ToLowerCase(q);
         });
}

// A decimal integer with optional leading blanks and sign; false otherwise.
bool ParseDecimal(const std::string& text, long& value) {
  if (text.empty()) return false;
  const char* start = text.c_str();
  char* end = nullptr;
  // strtol sets errno on overflow but does not reset it on success, so a stale ERANGE would make a
  // good number fail.
  errno = 0;
  long parsed = std::strtol(start, &end, 10);
  // Rejects text without digits, text with anything after the number such as "17x", and numbers
  // too large for long.
  if (end == start || *end != '\0' || errno == ERANGE) return false;
  // The width of long differs between platforms; this gives the same 32-bit range on all of them.
  // On failure the caller's value stays untouched.
  if (parsed < INT32_MIN || parsed > INT32_MAX) return false;
  value = parsed;
  return true;
}

// Only the wanted side can be a wildcard. Otherwise the comparison is exact, including case.
bool Matches(const std::string& wanted, const std::string& actual) {
  return wanted == kAnyValue || wanted == actual;
}

}  // namespace

// ---------------------------------------------------------------- finders

std::string TID3v2Tag::IDOf(TFrameIDs frameID) const {
  // Other major versions yield an empty ID, which SetText, for one, takes as a reason to do
  // nothing.
  if (fVersion.Major < 2 || fVersion.Major > 4) return {};
  return FrameIDString(frameID, fVersion.Major);
}

// Returns the first match in tag order, so with duplicates the accessors read, change or delete
// only the first one.
int TID3v2Tag::FindFrame(TFrameIDs frameID) const {
  const std::string id = IDOf(frameID);
  for (size_t i = 0; i < Frames.size(); ++i)
    if (Frames[i]->FrameIDString() == id) return static_cast<int>(i);
  return kNotFound;
}

// Selects by frame type rather than ID and ignores case in the description, unlike the lookup for
// user-defined URLs.
int TID3v2Tag::FindUserText(const std::string& description) const {
  for (size_t i = 0; i < Frames.size(); ++i) {
    if (Frames[i]->FrameType() != FT_UserTextFrame) continue;
    std::string found;
    Frames[i]->GetUserText(found);
    if (SameTextIgnoringCase(found, description)) return static_cast<int>(i);
  }
  return kNotFound;
}

// An empty language means any language, just as "*" does, but an empty description matches only
// frames whose description is empty. With "" for both, the first frame without a description is
// found, whatever its language.
int TID3v2Tag::FindCommentLyrics(TFrameIDs kind, const std::string& language,
                                 const std::string& description) const {
  const std::string id = IDOf(kind);
  const bool anyLanguage = language.empty() || language == kAnyValue;
  for (size_t i = 0; i < Frames.size(); ++i) {
    if (Frames[i]->FrameIDString() != id) continue;
    std::string foundLanguage, foundDescription;
    Frames[i]->GetCommentsLyrics(foundLanguage, foundDescription);
    if ((anyLanguage || foundLanguage == language) && Matches(description, foundDescription))
      return static_cast<int>(i);
  }
  return kNotFound;
}

int TID3v2Tag::FindPicture(const std::string& description) const {
  const std::string id = IDOf(IDv2_PICTURE);
  for (size_t i = 0; i < Frames.size(); ++i) {
    if (Frames[i]->FrameIDString() != id) continue;
    // Answers before the picture is read, since no description has to be compared.
    if (description == kAnyValue) return static_cast<int>(i);
    std::string mime, foundDescription;
    uint8_t picType = 0;
    // GetPicture needs a stream for the image, though only the description matters here. Each
    // candidate gets a fresh one, so a search by description reads every picture up to the match.
    platform::TMemoryStream scratch;
    Frames[i]->GetPicture(mime, picType, foundDescription, scratch);
    if (foundDescription == description) return static_cast<int>(i);
  }
  return kNotFound;
}

// The description must match exactly, including case, and "*" has no special meaning.
int TID3v2Tag::FindUserDefinedURL(const std::string& description) const {
  const std::string id = IDOf(IDv2_USERDEFINEDURL);
  for (size_t i = 0; i < Frames.size(); ++i) {
    if (Frames[i]->FrameIDString() != id) continue;
    std::string found;
    Frames[i]->GetUserdefinedURL(found);
    if (found == description) return static_cast<int>(i);
  }
  return kNotFound;
}

int TID3v2Tag::FindPopularimeter(const std::string& eMail) const {
  const std::string id = IDOf(IDv2_RATING);
  for (size_t i = 0; i < Frames.size(); ++i) {
    if (Frames[i]->FrameIDString() != id) continue;
    std::string found;
    Frames[i]->GetRating(found);
    if (Matches(eMail, found)) return static_cast<int>(i);
  }
  return kNotFound;
}

// Owner IDs must match exactly; there is no wildcard. The frame's content goes to a scratch stream
// and is dropped.
int TID3v2Tag::FindPrivate(const std::string& ownerID) const {
  const std::string id = IDOf(IDv2_PRIVATE);
  for (size_t i = 0; i < Frames.size(); ++i) {
    if (Frames[i]->FrameIDString() != id) continue;
    std::string found;
    platform::TMemoryStream scratch;
    Frames[i]->GetPrivateFrame(found, scratch);
    if (found == ownerID) return static_cast<int>(i);
  }
  return kNotFound;
}

// ---------------------------------------------------------------- frame list

TID3v2Frame* TID3v2Tag::NewFrame(TFrameIDs frameID) {
  auto frame = std::make_unique<TID3v2Frame>(IDOf(frameID), fVersion.Major);
  // The text settings go in before the frame is returned, because callers write the content
  // straight away.
  frame->SetAlwaysWriteUnicode(fAlwaysWriteUnicode);
  frame->SetCharCode(fCharCode);
  frame->SetAutoCorrectCodepage(fAutoCorrectCodepage);
  Frames.push_back(std::move(frame));
  // The list owns the frame. The pointer survives growth of the vector, since only the unique_ptr
  // moves, and ends with the frame's deletion.
  return Frames.back().get();
}

// The index must come from a successful find, never kNotFound. Later frames move down by one, so
// indexes found earlier are stale afterwards.
void TID3v2Tag::DeleteAt(int index) { Frames.erase(Frames.begin() + index); }

// Appends without looking for an existing frame of the same kind. The tag keeps ownership of the
// frame behind the returned pointer.
TID3v2Frame* TID3v2Tag::AddFrame(TFrameIDs aID) {
  Frames.push_back(std::make_unique<TID3v2Frame>(IDOf(aID), fVersion.Major));
  return Frames.back().get();
}

// Compares addresses only, so a pointer that is not in this tag changes nothing. After a hit the
// caller's pointer is dangling.
void TID3v2Tag::DeleteFrame(TID3v2Frame* aFrame) {
  auto it = std::find_if(Frames.begin(), Frames.end(),
                         [aFrame](const auto& frame) { return frame.get() == aFrame; });
  if (it != Frames.end()) Frames.erase(it);
}

// The result holds borrowed pointers in tag order; they are valid only while their frames remain
// in the tag.
template <typename Pred>
std::vector<TID3v2Frame*> TID3v2Tag::Select(Pred pred) const {
  std::vector<TID3v2Frame*> list;
  for (const auto& frame : Frames)
    if (pred(*frame)) list.push_back(frame.get());
  return list;
}

// Defines two overloads per name: one returns the list, the other replaces the contents of aList
// with it. The predicate sees the frame as f and can call IDOf because the lambda captures this.
#define RILLWERK_FRAME_LIST(Name, predicate)                        \
  std::vector<TID3v2Frame*> TID3v2Tag::Name() const {               \
    return Select([&](const TID3v2Frame& f) { return predicate; }); \
  }                                                                 \
  void TID3v2Tag::Name(std::vector<TID3v2Frame*>& aList) const { aList = Name(); }

// The cast to void uses f so that no unused-parameter warning arises, and the outer parentheses
// keep the comma from splitting the macro argument.
RILLWERK_FRAME_LIST(GetAllFrames, ((void)f, true))
RILLWERK_FRAME_LIST(GetAllTextFrames, f.FrameType() == FT_TextFrame)
RILLWERK_FRAME_LIST(GetAllUserTextFrames, f.FrameType() == FT_UserTextFrame)
RILLWERK_FRAME_LIST(GetAllCommentFrames, f.FrameIDString() == IDOf(IDv2_COMMENT))
RILLWERK_FRAME_LIST(GetAllLyricFrames, f.FrameIDString() == IDOf(IDv2_LYRICS))
RILLWERK_FRAME_LIST(GetAllUserDefinedURLFrames, f.FrameIDString() == IDOf(IDv2_USERDEFINEDURL))
RILLWERK_FRAME_LIST(GetAllPictureFrames, f.FrameIDString() == IDOf(IDv2_PICTURE))
RILLWERK_FRAME_LIST(GetAllPopularimeterFrames, f.FrameIDString() == IDOf(IDv2_RATING))
RILLWERK_FRAME_LIST(GetAllURLFrames, f.FrameType() == FT_URLFrame)
RILLWERK_FRAME_LIST(GetAllPrivateFrames, f.FrameIDString() == IDOf(IDv2_PRIVATE))

#undef RILLWERK_FRAME_LIST

bool TID3v2Tag::ValidNewCommentFrame(const std::string& language,
                                     const std::string& description) const {
  // A new frame is valid when the lookup that the setter relies on finds none. The wildcards count
  // here too: with "*" as description, any comment in the given language makes the answer false.
  return FindCommentLyrics(IDv2_COMMENT, language, description) == kNotFound;
}

bool TID3v2Tag::ValidNewLyricFrame(const std::string& language,
                                   const std::string& description) const {
  return FindCommentLyrics(IDv2_LYRICS, language, description) == kNotFound;
}

// Only the description has to be unique; the picture type plays no part.
bool TID3v2Tag::ValidNewPictureFrame(const std::string& description) const {
  return FindPicture(description) == kNotFound;
}

bool TID3v2Tag::ValidNewUserDefUrlFrame(const std::string& description) const {
  return FindUserDefinedURL(description) == kNotFound;
}

bool TID3v2Tag::ValidNewPopularimeterFrame(const std::string& eMail) const {
  return FindPopularimeter(eMail) == kNotFound;
}

// Offers the kinds between first and last, both included, that the tag does not hold yet. The
// range follows the numeric order of TFrameIDs, so reordering that enum changes what the callers
// below offer.
std::vector<TFrameIDs> TID3v2Tag::AllowedFrames(TFrameIDs first, TFrameIDs last) const {
  std::vector<TFrameIDs> allowed;
  for (int kind = first; kind <= last; ++kind) {
    auto id = static_cast<TFrameIDs>(kind);
    std::string text = IDOf(id);
    if (!text.empty() && text[0] == '-') continue;
    if (FindFrame(id) == kNotFound) allowed.push_back(id);
  }
  return allowed;
}

std::vector<TFrameIDs> TID3v2Tag::GetAllowedTextFrames() const {
  return AllowedFrames(IDv2_ARTIST, IDv2_SETSUBTITLE);
}

std::vector<TFrameIDs> TID3v2Tag::GetAllowedURLFrames() const {
  return AllowedFrames(IDv2_AUDIOFILEURL, IDv2_PAYMENTURL);
}

// ---------------------------------------------------------------- texts and URLs

std::string TID3v2Tag::GetText(TFrameIDs frameID) const {
  int i = FindFrame(frameID);
  return i == kNotFound ? std::string() : Frames[i]->GetText();
}

void TID3v2Tag::SetText(TFrameIDs frameID, const std::string& value) {
  std::string id = IDOf(frameID);
  // Lets through only IDs that start with 'T' and have at least three characters, so URL and
  // picture kinds are ignored, as is the empty ID of an unsupported version.
  if (id.size() <= 2 || id[0] != 'T') return;
  int i = FindFrame(frameID);
  if (i != kNotFound) {
    // An empty value removes the frame instead of storing an empty one; the other text and URL
    // setters keep the same rule.
    if (value.empty())
      DeleteAt(i);
    else
      Frames[i]->SetText(value);
  } else if (!value.empty()) {
    NewFrame(frameID)->SetText(value);
  }
}

std::string TID3v2Tag::GetURL(TFrameIDs frameID) const {
  int i = FindFrame(frameID);
  return i == kNotFound ? std::string() : Frames[i]->GetURL();
}

void TID3v2Tag::SetURL(TFrameIDs frameID, const std::string& value) {
  if (!IsValidFrameID(IDOf(frameID), fVersion.Major)) return;
  int i = FindFrame(frameID);
  if (i != kNotFound) {
    if (value.empty())
      DeleteAt(i);
    else
      Frames[i]->SetURL(value);
  } else if (!value.empty()) {
    NewFrame(frameID)->SetURL(value);
  }
}

std::string TID3v2Tag::GetUserText(const std::string& description) const {
  int i = FindUserText(description);
  if (i == kNotFound) return {};
  // GetUserText hands back the description through this argument and the text as its result, so
  // the variable is needed though its content is unused.
  std::string found;
  return Frames[i]->GetUserText(found);
}

// The lookup ignores case, but the update passes on the caller's spelling: setting "MOOD"
// addresses an existing "Mood" frame rather than adding a second one.
void TID3v2Tag::SetUserText(const std::string& description, const std::string& value) {
  int i = FindUserText(description);
  if (i != kNotFound) {
    if (value.empty())
      DeleteAt(i);
    else
      Frames[i]->SetUserText(description, value);
  } else if (!value.empty()) {
    NewFrame(IDv2_USERDEFINEDTEXT)->SetUserText(description, value);
  }
}

std::string TID3v2Tag::GetUserDefinedURL(const std::string& description) const {
  int i = FindUserDefinedURL(description);
  if (i == kNotFound) return {};
  std::string found;
  return Frames[i]->GetUserdefinedURL(found);
}

// Since the lookup is exact, "Shop" and "shop" address two separate frames.
void TID3v2Tag::SetUserDefinedURL(const std::string& description, const std::string& value) {
  int i = FindUserDefinedURL(description);
  if (i != kNotFound) {
    if (value.empty())
      DeleteAt(i);
    else
      Frames[i]->SetUserdefinedURL(description, value);
  } else if (!value.empty()) {
    NewFrame(IDv2_USERDEFINEDURL)->SetUserdefinedURL(description, value);
  }
}

// ---------------------------------------------------------------- comments and lyrics

std::string TID3v2Tag::GetCommentLyrics(TFrameIDs kind, const std::string& language,
                                        const std::string& description) const {
  int i = FindCommentLyrics(kind, language, description);
  if (i == kNotFound) return {};
  std::string foundLanguage, foundDescription;
  return Frames[i]->GetCommentsLyrics(foundLanguage, foundDescription);
}

void TID3v2Tag::SetCommentLyrics(TFrameIDs kind, const std::string& language,
                                 const std::string& description, const std::string& value) {
  std::string lang = language;
  // Must run before the search, because the finder would take an empty language as any language.
  // Here "" and "de" both become "eng", while "deu" and "*" stay.
  if (lang != kAnyValue && lang.size() != kLanguageLength) lang = kDefaultLanguage;
  int i = FindCommentLyrics(kind, lang, description);
  if (i != kNotFound) {
    if (value.empty())
      DeleteAt(i);
    else
      Frames[i]->SetCommentsLyrics(lang, description, value);
  } else if (!value.empty()) {
    NewFrame(kind)->SetCommentsLyrics(lang, description, value);
  }
}

std::string TID3v2Tag::GetExtendedComment(const std::string& language,
                                          const std::string& description) const {
  return GetCommentLyrics(IDv2_COMMENT, language, description);
}

void TID3v2Tag::SetExtendedComment(const std::string& language, const std::string& description,
                                   const std::string& value) {
  SetCommentLyrics(IDv2_COMMENT, language, description, value);
}

std::string TID3v2Tag::GetLyrics(const std::string& language,
                                 const std::string& description) const {
  return GetCommentLyrics(IDv2_LYRICS, language, description);
}

void TID3v2Tag::SetLyrics(const std::string& language, const std::string& description,
                          const std::string& value) {
  SetCommentLyrics(IDv2_LYRICS, language, description, value);
}

// ---------------------------------------------------------------- pictures

std::string TID3v2Tag::GetPicture(platform::TStream& stream, const std::string& description) const {
  // The image goes to the stream and the MIME type is the result. Without a match the result is
  // empty and the stream is not touched.
  int i = FindPicture(description);
  if (i == kNotFound) return {};
  std::string mime, foundDescription;
  uint8_t picType = 0;
  Frames[i]->GetPicture(mime, picType, foundDescription, stream);
  return mime;
}

// For an existing picture the stream decides: null deletes the frame, an empty stream keeps the
// old image and changes only its details, and a filled one replaces the image. Without a match, a
// frame is made only if there are image bytes. The picture type is always the caller's.
void TID3v2Tag::SetPicture(const std::string& mimeTyp, uint8_t picType,
                           const std::string& description, platform::TStream* stream) {
  std::string mime = mimeTyp, text = description;
  int i = FindPicture(description);
  if (i != kNotFound) {
    if (!stream) {
      DeleteAt(i);
      return;
    }
    const bool empty = stream->GetSize() == 0;
    // The old frame is read only when something of it has to be kept: its description, its MIME
    // type or its image.
    if (text == kAnyValue || mime == kAnyValue || empty) {
      std::string oldMime, oldDescription;
      uint8_t oldType = 0;
      platform::TMemoryStream scratch;
      // With an empty stream the old image is read into the caller's own stream, so that
      // SetPicture below writes it back; the caller's stream is filled as a side effect. Otherwise
      // the old image goes to scratch, away from the new one.
      Frames[i]->GetPicture(oldMime, oldType, oldDescription, empty ? *stream : scratch);
      if (text == kAnyValue) text = oldDescription;
      if (mime == kAnyValue) mime = oldMime;
    }
    Frames[i]->SetPicture(mime, picType, text, *stream);
  } else if (stream && stream->GetSize() > 0) {
    // There is no old frame from which "*" could take a value, so defaults replace it.
    if (text == kAnyValue) text.clear();
    if (mime == kAnyValue) mime = kDefaultPictureMime;
    NewFrame(IDv2_PICTURE)->SetPicture(mime, picType, text, *stream);
  }
}

// ---------------------------------------------------------------- rating and counter

uint8_t TID3v2Tag::GetRating(const std::string& aEMail) const {
  // A result of 0 can mean a stored rating of 0 or no matching frame.
  int i = FindPopularimeter(aEMail);
  if (i == kNotFound) return 0;
  std::string found;
  return Frames[i]->GetRating(found);
}

uint32_t TID3v2Tag::GetPersonalPlayCounter(const std::string& aEMail) const {
  int i = FindPopularimeter(aEMail);
  if (i == kNotFound) return 0;
  std::string found;
  return Frames[i]->GetPersonalPlayCounter(found);
}

void TID3v2Tag::SetRatingAndCounter(const std::string& aEMail, int64_t aRating, int64_t aCounter) {
  const bool setRating = aRating != kUnchanged, setCounter = aCounter != kUnchanged;
  if (!setRating && !setCounter) return;
  // Values below -1 count as 0, not as unchanged, so they can also lead to the deletion below.
  const auto rating = static_cast<uint8_t>(setRating && aRating > 0 ? aRating & 0xFF : 0);
  const auto counter = static_cast<uint32_t>(setCounter && aCounter > 0 ? aCounter : 0);

  std::string eMail = aEMail;
  int i = FindPopularimeter(aEMail);
  TID3v2Frame* frame = nullptr;
  if (i == kNotFound) {
    frame = NewFrame(IDv2_RATING);
    if (eMail == kAnyValue) eMail = kLibraryIdentification;
  } else {
    frame = Frames[i].get();
    std::string ownEMail;
    // Both old values are read before anything is written, because the decision to delete depends
    // on the half the caller leaves unchanged.
    const uint8_t oldRating = frame->GetRating(ownEMail);
    const uint32_t oldCounter = frame->GetPersonalPlayCounter(ownEMail);
    // The frame goes when neither half would hold anything afterwards. With a stored counter of 0,
    // a call with rating 0 and counter -1 deletes it; with a stored counter of 12 the same call
    // keeps the frame and writes only the rating.
    const bool clearsAll = (setRating && rating == 0 && setCounter && counter == 0) ||
                           (setRating && rating == 0 && !setCounter && oldCounter == 0) ||
                           (!setRating && oldRating == 0 && setCounter && counter == 0);
    if (clearsAll) {
      DeleteAt(i);
      return;
    }
    // A frame found through "*" keeps its own e-mail; otherwise the wildcard itself would be
    // written into it.
    if (eMail == kAnyValue) eMail = ownEMail;
  }
  if (setRating) frame->SetRating(eMail, rating);
  if (setCounter) frame->SetPersonalPlayCounter(eMail, counter);
}

// ---------------------------------------------------------------- private frames

bool TID3v2Tag::GetPrivateFrame(const std::string& aOwnerID, platform::TStream& content) const {
  int i = FindPrivate(aOwnerID);
  if (i == kNotFound) return false;
  std::string found;
  return Frames[i]->GetPrivateFrame(found, content);
}

void TID3v2Tag::SetPrivateFrame(const std::string& aOwnerID, platform::TStream* content) {
  // A null stream and an empty one mean the same: remove the frame if there is one, and create
  // none.
  const bool hasContent = content && content->GetSize() > 0;
  int i = FindPrivate(aOwnerID);
  if (i != kNotFound) {
    if (hasContent)
      Frames[i]->SetPrivateFrame(aOwnerID, *content);
    else
      DeleteAt(i);
  } else if (hasContent) {
    NewFrame(IDv2_PRIVATE)->SetPrivateFrame(aOwnerID, *content);
  }
}

// ---------------------------------------------------------------- genre and year

std::string TID3v2Tag::Genre() const {
  std::string text = GetText(IDv2_GENRE);
  size_t open = text.find('('), close = text.find(')');
  // Text without a bracket pair, or with ")" before "(", is returned as it stands.
  if (open == std::string::npos || close == std::string::npos || open > close) return text;
  long number = kGenreNotANumber;
  // Only the part between the first "(" and the first ")" counts: "(17)Rock" gives 17 and the text
  // behind it is ignored, while "(RX)" is no number and gives 255.
  if (!ParseDecimal(text.substr(open + 1, close - open - 1), number)) number = kGenreNotANumber;
  // The mask keeps the index within 0 to 255, so a negative number cannot turn into a huge one: -1
  // becomes 255.
  size_t index = static_cast<size_t>(number) & 0xFF;
  const auto& genres = ID3Genres();
  // An index beyond the table falls back to the whole stored text, brackets included.
  return index < genres.size() ? genres[index] : text;
}

void TID3v2Tag::SetGenre(const std::string& value) {
  // A name known to the table is stored with its index in front, in the form Genre() reads back;
  // index 17 gives "(17)" followed by the name. Other names are stored plain.
  int index = ID3Genres().IndexOf(value);
  SetText(IDv2_GENRE, index >= 0 ? "(" + std::to_string(index) + ")" + value : value);
}

// The year stands for the whole recording time: in version 2.4 one time
// stamp, in the older versions the year, date and time frames together, so a
// new value replaces or removes all three.
void TID3v2Tag::SetYear(const std::string& value) {
  // A value that cannot be parsed leaves stamp empty. The texts below are then empty too, and
  // SetText removes the frames.
  const std::optional<TID3Timestamp> stamp = ParseTimestamp(value);
  if (fVersion.Major == kStampInOneFrame) {
    SetText(IDv2_YEAR, stamp ? stamp->Text() : std::string());
    return;
  }
  SetText(IDv2_YEAR, stamp ? stamp->YearText() : std::string());
  // Date and time are written even when their text is empty; an old date left behind would be
  // joined to the new year by Year().
  SetText(IDv2_DATE, stamp ? stamp->DateText() : std::string());
  SetText(IDv2_TIME, stamp ? stamp->TimeText() : std::string());
}

std::string TID3v2Tag::Year() const {
  // Version 2.4 has no date and time frames: its year frame is read as it is.
  const std::string year = GetText(IDv2_YEAR);
  const auto stamp = TimestampFromParts(year, GetText(IDv2_DATE), GetText(IDv2_TIME));
  // If the parts form no time stamp, the year frame's raw text is returned, so unusual content
  // stays visible to the caller.
  return stamp ? stamp->Text() : year;
}

}  // namespace rillwerk

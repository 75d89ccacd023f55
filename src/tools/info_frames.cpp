/*
 * Decodes an ID3v2 frame into an ordered JSON object, and renders such an object as one line of
 * text. DescribeFrame stores id, description, kind and size, then hands the frame to the Add
 * function for its kind. FrameContentText works from the JSON alone and picks its wording by kind,
 * or by which content keys are present. The two have to change together: operator[] on a const
 * nlohmann::json is undefined for a key that was not stored.
 */
#include "tools/info_frames.h"

#include <cstdint>
#include <iterator>

#include "platform/codepage.h"
#include "platform/stream.h"
#include "platform/unicode.h"

namespace sondrel {

using json = nlohmann::ordered_json;
using namespace rillwerk;

namespace {

// Attached-picture types of the ID3v2 frame layout, by number.
const char* const kPictureTypes[] = {
    "Other",
    "32x32 pixels file icon",
    "Other file icon",
    "Cover (front)",
    "Cover (back)",
    "Leaflet page",
    "Media",
    "Lead artist/lead performer/soloist",
    "Artist/performer",
    "Conductor",
    "Band/Orchestra",
    "Composer",
    "Lyricist/text writer",
    "Recording Location",
    "During recording",
    "During performance",
    "Movie/video screen capture",
    "A bright coloured fish",
    "Illustration",
    "Band/artist logotype",
    "Publisher/Studio logotype",
};

constexpr size_t kCounterBytes = 4;

// Byte strings of a frame (languages, MIME types, e-mails, owners, URLs) are
// shown in the same 8-bit code page the tag library reads 8-bit text in.
std::string Bytes(const std::string& raw) { return platform::AnsiToUtf8(raw); }

void AddText(const TID3v2Frame& frame, json& out) { out["text"] = frame.GetText(); }

// GetUserText returns the text and fills description on the way, so it has to run before
// description is stored. The other Add functions with such parameters follow the same order.
void AddUserText(const TID3v2Frame& frame, json& out) {
  std::string description;
  out["text"] = frame.GetUserText(description);
  out["text_description"] = description;
}

void AddCommentLyrics(const TID3v2Frame& frame, json& out) {
  std::string language, description;
  out["text"] = frame.GetCommentsLyrics(language, description);
  out["language"] = Bytes(language);
  out["text_description"] = description;
}

void AddUserURL(const TID3v2Frame& frame, json& out) {
  std::string description;
  out["url"] = Bytes(frame.GetUserdefinedURL(description));
  out["text_description"] = description;
}

// The image is read into memory just to be measured: the JSON carries its size, not its bytes.
void AddPicture(const TID3v2Frame& frame, json& out) {
  std::string mime, description;
  uint8_t type = 0;
  platform::TMemoryStream data;
  frame.GetPicture(mime, type, description, data);
  out["mime_type"] = Bytes(mime);
  out["picture_type"] = type;
  out["picture_type_name"] = PictureTypeName(type);
  out["text_description"] = description;
  out["picture_size"] = data.GetSize();
}

void AddPopularimeter(const TID3v2Frame& frame, json& out) {
  std::string email;
  out["rating"] = frame.GetRating(email);
  out["counter"] = frame.GetPersonalPlayCounter(email);
  out["email"] = Bytes(email);
}

// There is no kind name for private frames, so FrameContentText recognises them by the "owner"
// key.
void AddPrivate(const TID3v2Frame& frame, json& out) {
  std::string owner;
  platform::TMemoryStream data;
  frame.GetPrivateFrame(owner, data);
  out["owner"] = Bytes(owner);
  out["data_size"] = data.GetSize();
}

// The play counter frame is a big-endian number of at least four bytes.
void AddPlayCounter(const TID3v2Frame& frame, json& out) {
  platform::TMemoryStream data;
  frame.GetData(data);
  const auto& bytes = data.Bytes();
  out["data_size"] = bytes.size();
  // Four to eight bytes fit the 64-bit number; 00 00 01 02 gives 258. With any other length the
  // "counter" key is left out, and FrameContentText falls back to the frame size.
  if (bytes.size() >= kCounterBytes && bytes.size() <= sizeof(uint64_t)) {
    uint64_t counter = 0;
    for (uint8_t b : bytes) counter = counter << 8 | b;
    out["counter"] = counter;
  }
}

// These names appear in the JSON and are compared as text in FrameContentText, so a new one needs
// a branch there to show more than its size. FT_INVALID, or a value outside the list, ends as
// "invalid".
const char* KindName(TID3v2FrameTypes type) {
  switch (type) {
    case FT_TextFrame: return "text";
    case FT_UserTextFrame: return "user_text";
    case FT_CommentFrame: return "comment";
    case FT_LyricFrame: return "lyrics";
    case FT_URLFrame: return "url";
    case FT_UserDefinedURLFrame: return "user_url";
    case FT_PictureFrame: return "picture";
    case FT_PopularimeterFrame: return "popularimeter";
    case FT_UNKNOWN: return "other";
    case FT_INVALID: break;
  }
  return "invalid";
}

}  // namespace

std::string PictureTypeName(int type) {
  // Both bounds are checked before indexing: 3 gives "Cover (front)", 21 and -1 give "". The cast
  // keeps the comparison signed.
  return type >= 0 && type < static_cast<int>(std::size(kPictureTypes)) ? kPictureTypes[type] : "";
}

json DescribeFrame(const TID3v2Frame& frame) {
  json out;
  out["id"] = Bytes(frame.FrameIDString());
  out["description"] = frame.FrameTypeDescription();
  const TID3v2FrameTypes type = frame.FrameType();
  out["kind"] = KindName(type);
  out["size"] = frame.DataSize();
  // The kind is already set here, yet no content keys follow, which is why FrameContentText has to
  // test these two flags before it looks at the kind.
  if (frame.FlagCompression() || frame.FlagEncryption()) {
    // The body cannot be interpreted; its bytes are kept as they are.
    out["compressed"] = frame.FlagCompression();
    out["encrypted"] = frame.FlagEncryption();
    return out;
  }
  switch (type) {
    case FT_TextFrame: AddText(frame, out); break;
    case FT_UserTextFrame: AddUserText(frame, out); break;
    case FT_CommentFrame:
    case FT_LyricFrame: AddCommentLyrics(frame, out); break;
    // Some taggers end the link with a NUL byte.
    case FT_URLFrame: out["url"] = platform::TrimControl(Bytes(frame.GetURL())); break;
    case FT_UserDefinedURLFrame: AddUserURL(frame, out); break;
    case FT_PictureFrame: AddPicture(frame, out); break;
    case FT_PopularimeterFrame: AddPopularimeter(frame, out); break;
    default:
      // Private and play counter frames are told apart by frame ID, not by type. Other frames that
      // land here keep just the common fields.
      if (frame.FrameID() == IDv2_PRIVATE) {
        AddPrivate(frame, out);
      } else if (frame.FrameID() == IDv2_PLAYCOUNTER) {
        AddPlayCounter(frame, out);
      }
      break;
  }
  return out;
}

namespace {

std::string Quoted(const json& value) { return "\"" + value.get<std::string>() + "\""; }

}  // namespace

std::string FrameContentText(const json& f) {
  const std::string kind = f.value("kind", "");
  // DescribeFrame stores the two flags just for bodies it cannot interpret, hence value() with a
  // default. Both set and a size of 120 give "compressed, encrypted, 120 bytes".
  if (f.value("compressed", false) || f.value("encrypted", false)) {
    std::string what = f.value("compressed", false) ? "compressed" : "";
    if (f.value("encrypted", false)) what += what.empty() ? "encrypted" : ", encrypted";
    return what + ", " + std::to_string(f["size"].get<int64_t>()) + " bytes";
  }
  if (kind == "text") return f["text"].get<std::string>();
  if (kind == "user_text")
    return Quoted(f["text_description"]) + " = " + f["text"].get<std::string>();
  if (kind == "comment" || kind == "lyrics") {
    return "[" + f["language"].get<std::string>() + "] " + Quoted(f["text_description"]) + ": " +
           f["text"].get<std::string>();
  }
  if (kind == "url") return f["url"].get<std::string>();
  if (kind == "user_url")
    return Quoted(f["text_description"]) + " = " + f["url"].get<std::string>();
  if (kind == "picture") {
    return f["mime_type"].get<std::string>() + ", type " +
           std::to_string(f["picture_type"].get<int>()) + " (" +
           f["picture_type_name"].get<std::string>() + "), " + Quoted(f["text_description"]) +
           ", " + std::to_string(f["picture_size"].get<int64_t>()) + " bytes";
  }
  if (kind == "popularimeter") {
    return f["email"].get<std::string>() + ": rating " + std::to_string(f["rating"].get<int>()) +
           ", counter " + std::to_string(f["counter"].get<uint64_t>());
  }
  // From here on the keys decide, not the kind. A popularimeter also has "counter" and must have
  // returned above, or its e-mail and rating would be lost.
  if (f.contains("owner")) {
    return "owner " + f["owner"].get<std::string>() + ", " +
           std::to_string(f["data_size"].get<int64_t>()) + " bytes";
  }
  if (f.contains("counter")) return "counter " + std::to_string(f["counter"].get<uint64_t>());
  return std::to_string(f["size"].get<int64_t>()) + " bytes";
}

}  // namespace sondrel

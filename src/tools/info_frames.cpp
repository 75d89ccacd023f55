/*
 * Turns one ID3v2 frame into an ordered JSON object, and such an object into one line of text.
 * DescribeFrame writes the common fields, then picks a helper by frame type, or by frame ID where
 * the type does not tell, to add the content fields. FrameContentText works from the JSON alone
 * and goes mainly by "kind", so a key renamed on one side has to be renamed on the other. Frames
 * nested in chapters and tables of contents go through the same two functions again.
 */
#include "tools/info_frames.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "id3/chapter_list.h"
#include "id3/id3v2_frame_records.h"
#include "id3/id3v2_picture_types.h"
#include "platform/codepage.h"
#include "platform/stream.h"
#include "platform/unicode.h"

namespace sondrel {

using json = nlohmann::ordered_json;
using namespace rillwerk;

namespace {

constexpr size_t kCounterBytes = 4;

// Byte strings of a frame (languages, MIME types, e-mails, owners, URLs) are
// shown in the same 8-bit code page the tag library reads 8-bit text in.
std::string Bytes(const std::string& raw) { return platform::AnsiToUtf8(raw); }

constexpr char kValueSeparator[] = " / ";
// The adjustment counts steps of 1/512 dB: 1024 gives 2.0 and -256 gives -0.5. As a double it
// keeps the division from dropping the fraction.
constexpr double kVolumeStepsPerDecibel = 512.0;
// The frames the library's frame table has no row for.
const std::pair<const char*, const char*> kOtherDescriptions[] = {
    {kChapterFrameID, "Chapter"}, {kTableOfContentsFrameID, "Table of contents"}};

// Several values are shown as a list, and for people joined by " / ".
void AddValues(const std::vector<std::string>& values, json& out) {
  // The separator goes in only once there is text, so "a" and "b" give "a / b", while an empty
  // first value leaves no mark here and shows only in "values".
  std::string text;
  for (const std::string& value : values) text += (text.empty() ? "" : kValueSeparator) + value;
  out["text"] = text;
  out["values"] = values;
}

void AddText(const TID3v2Frame& frame, json& out) { AddValues(frame.GetTextList(), out); }

void AddUserText(const TID3v2Frame& frame, json& out) {
  std::string description;
  AddValues(frame.GetUserTextList(description), out);
  out["text_description"] = description;
}

std::string Hex(const TBuffer& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// An offset the chapter does not give becomes null, which ChapterText can tell from a real offset
// of 0.
json Offset(uint32_t offset) { return offset == kNoByteOffset ? json(nullptr) : json(offset); }

json SubFrames(const std::vector<std::unique_ptr<TID3v2Frame>>& frames) {
  json list = json::array();
  for (const auto& frame : frames) list.push_back(DescribeFrame(*frame));
  return list;
}

// Decodes into a local first and leaves `out` untouched on failure; AddRecord then keeps the kind
// already set, and the text shows only the size. The other record helpers follow the same rule.
bool AddChapter(const TID3v2Frame& frame, json& out) {
  TChapterContent chapter;
  if (!frame.GetChapter(chapter)) return false;
  out["element_id"] = Bytes(chapter.elementID);
  out["start_ms"] = chapter.startTime;
  out["end_ms"] = chapter.endTime;
  out["start_offset"] = Offset(chapter.startOffset);
  out["end_offset"] = Offset(chapter.endOffset);
  out["frames"] = SubFrames(chapter.subFrames);
  return true;
}

bool AddTableOfContents(const TID3v2Frame& frame, json& out) {
  TTableOfContentsContent toc;
  if (!frame.GetTableOfContents(toc)) return false;
  out["element_id"] = Bytes(toc.elementID);
  out["top_level"] = toc.topLevel;
  out["ordered"] = toc.ordered;
  json children = json::array();
  for (const std::string& child : toc.children) children.push_back(Bytes(child));
  out["children"] = std::move(children);
  out["frames"] = SubFrames(toc.subFrames);
  return true;
}

bool AddVolume(const TID3v2Frame& frame, json& out) {
  TVolumeAdjustment volume;
  if (!frame.GetVolumeAdjustment(volume)) return false;
  out["identification"] = Bytes(volume.identification);
  json channels = json::array();
  for (const TVolumeChannel& channel : volume.channels) {
    channels.push_back({{"channel_type", channel.channelType},
                        {"channel", VolumeChannelName(channel.channelType)},
                        {"adjustment_db", channel.adjustment / kVolumeStepsPerDecibel},
                        {"peak_bits", channel.peakBits},
                        {"peak", channel.peak}});
  }
  out["channels"] = std::move(channels);
  return true;
}

bool AddObject(const TID3v2Frame& frame, json& out) {
  TGeneralObject object;
  if (!frame.GetGeneralObject(object)) return false;
  out["mime_type"] = Bytes(object.mime);
  out["filename"] = object.filename;
  out["text_description"] = object.description;
  out["data_size"] = object.data.size();
  return true;
}

bool AddUniqueFileID(const TID3v2Frame& frame, json& out) {
  TUniqueFileID id;
  if (!frame.GetUniqueFileID(id)) return false;
  out["owner"] = Bytes(id.owner);
  // The plain form is given only when each byte is printable ASCII: 41 42 gives "AB" beside the
  // hex "4142", while 41 00 gives the hex "4100" alone. An empty identifier passes and gives two
  // empty strings. Other bytes need not be valid UTF-8, which a JSON string has to be.
  const bool printable = std::all_of(id.identifier.begin(), id.identifier.end(),
                                     [](uint8_t b) { return b >= 0x20 && b < 0x7F; });
  if (printable) out["identifier"] = std::string(id.identifier.begin(), id.identifier.end());
  out["identifier_hex"] = Hex(id.identifier);
  return true;
}

// The record frames, by their ID in versions 2.3 and 2.4.
void AddRecord(const TID3v2Frame& frame, json& out) {
  // The kind is replaced only after a helper has succeeded, since FrameContentText reads the keys
  // of that kind without checking for them. Overwriting a key of an ordered_json keeps its place,
  // so "kind" stays third.
  const std::string& id = frame.FrameIDString();
  if (id == kChapterFrameID) {
    if (AddChapter(frame, out)) out["kind"] = "chapter";
  } else if (id == kTableOfContentsFrameID) {
    if (AddTableOfContents(frame, out)) out["kind"] = "table_of_contents";
  } else if (id == "RVA2") {
    if (AddVolume(frame, out)) out["kind"] = "volume_adjustment";
  } else if (id == "GEOB" || id == "GEO") {
    if (AddObject(frame, out)) out["kind"] = "object";
  } else if (id == "UFID" || id == "UFI") {
    if (AddUniqueFileID(frame, out)) out["kind"] = "unique_file_id";
  }
}

std::string Description(const TID3v2Frame& frame) {
  for (const auto& [id, description] : kOtherDescriptions)
    if (frame.FrameIDString() == id) return description;
  return frame.FrameTypeDescription();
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

void AddPicture(const TID3v2Frame& frame, json& out) {
  std::string mime, description;
  uint8_t type = 0;
  platform::TMemoryStream data;
  frame.GetPicture(mime, type, description, data);
  out["mime_type"] = Bytes(mime);
  out["picture_type"] = type;
  out["picture_type_name"] = PictureTypeDescription(type);
  out["text_description"] = description;
  out["picture_size"] = data.GetSize();
}

void AddPopularimeter(const TID3v2Frame& frame, json& out) {
  std::string email;
  out["rating"] = frame.GetRating(email);
  out["counter"] = frame.GetPersonalPlayCounter(email);
  out["email"] = Bytes(email);
}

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
  // More than eight bytes would push the top ones out of the 64 bits. Such a body, or one shorter
  // than four bytes, gets "data_size" but no "counter".
  if (bytes.size() >= kCounterBytes && bytes.size() <= sizeof(uint64_t)) {
    uint64_t counter = 0;
    // Each step moves the earlier bytes up by eight bits: 00 00 01 02 ends as 1 * 256 + 2 = 258.
    for (uint8_t b : bytes) counter = counter << 8 | b;
    out["counter"] = counter;
  }
}

// Names the kind before the content is looked at, so the "other" of an FT_UNKNOWN frame is
// provisional. With no default label, a compiler can warn about an enumerator left out; a value
// outside the enumeration ends as "invalid".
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

json DescribeFrame(const TID3v2Frame& frame) {
  json out;
  out["id"] = Bytes(frame.FrameIDString());
  out["description"] = Description(frame);
  const TID3v2FrameTypes type = frame.FrameType();
  out["kind"] = KindName(type);
  // Has to be set before the early return below, because the text of a compressed or encrypted
  // frame shows it.
  out["size"] = frame.DataSize();
  if (frame.FlagCompression() || frame.FlagEncryption()) {
    // The body cannot be interpreted; its bytes are kept as they are.
    out["compressed"] = frame.FlagCompression();
    out["encrypted"] = frame.FlagEncryption();
    // The kind may say "text" here although no "text" field follows, so a reader has to test the
    // two flags before the kind.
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
    // Private and play counter frames get their fields here but keep the kind from KindName.
    default:
      if (frame.FrameID() == IDv2_PRIVATE) {
        AddPrivate(frame, out);
      } else if (frame.FrameID() == IDv2_PLAYCOUNTER) {
        AddPlayCounter(frame, out);
      } else {
        AddRecord(frame, out);
      }
      break;
  }
  return out;
}

namespace {

std::string Quoted(const json& value) { return "\"" + value.get<std::string>() + "\""; }

std::string Number(const json& value) { return std::to_string(value.get<int64_t>()); }

// Each part starts with "; ", so the caller can append the result as it is: "; TIT2 Intro" for one
// title, nothing for no frames.
std::string SubFramesText(const json& frames) {
  std::string text;
  for (const auto& frame : frames) {
    text += "; " + frame["id"].get<std::string>() + " " + FrameContentText(frame);
  }
  return text;
}

std::string ChapterText(const json& f) {
  std::string text = f["element_id"].get<std::string>() + ": " +
                     FormatChapterTime(f["start_ms"].get<uint32_t>()) + " to " +
                     FormatChapterTime(f["end_ms"].get<uint32_t>());
  // The byte range is left out when neither end is known; with only one known the other is a dash,
  // as in ", bytes 4096 to -".
  if (!f["start_offset"].is_null() || !f["end_offset"].is_null()) {
    const auto offset = [](const json& o) { return o.is_null() ? std::string("-") : Number(o); };
    text += ", bytes " + offset(f["start_offset"]) + " to " + offset(f["end_offset"]);
  }
  return text + SubFramesText(f["frames"]);
}

// The commas belong to the flags, so the entries can follow directly: "toc: top level, ordered,
// ch1, ch2", or "toc: unordered, no entries" without children.
std::string TableOfContentsText(const json& f) {
  std::string text = f["element_id"].get<std::string>() + ":";
  if (f["top_level"].get<bool>()) text += " top level,";
  text += f["ordered"].get<bool>() ? " ordered," : " unordered,";
  std::string children;
  for (const auto& child : f["children"])
    children += (children.empty() ? " " : ", ") + child.get<std::string>();
  return text + (children.empty() ? " no entries" : children) + SubFramesText(f["frames"]);
}

std::string VolumeText(const json& f) {
  std::string text = Quoted(f["identification"]);
  for (const auto& channel : f["channels"]) {
    char db[32];
    // The format puts a sign on boosts as well as cuts, so 1024 steps read "+2.00 dB".
    std::snprintf(db, sizeof db, "%+.2f dB", channel["adjustment_db"].get<double>());
    text += ", " + channel["channel"].get<std::string>() + " " + db;
  }
  return text;
}

}  // namespace

// Expects an object made by DescribeFrame: operator[] on a const json requires the key to exist,
// so each branch may read only what the helper of its kind has written.
std::string FrameContentText(const json& f) {
  const std::string kind = f.value("kind", "");
  // Comes before the kinds, since such a frame has none of its kind's content fields. With both
  // flags and a size of 120 it reads "compressed, encrypted, 120 bytes".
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
  if (kind == "chapter") return ChapterText(f);
  if (kind == "table_of_contents") return TableOfContentsText(f);
  if (kind == "volume_adjustment") return VolumeText(f);
  if (kind == "object") {
    return f["mime_type"].get<std::string>() + ", " + Quoted(f["filename"]) + ", " +
           Quoted(f["text_description"]) + ", " + Number(f["data_size"]) + " bytes";
  }
  if (kind == "unique_file_id") {
    // Falls back to the hex form, which AddUniqueFileID writes in either case, when there is no
    // printable one.
    return f["owner"].get<std::string>() + ": " +
           f.value("identifier", f["identifier_hex"].get<std::string>());
  }
  // Private and play counter frames are told by their keys, not by a kind. These tests must stay
  // below the kinds, as a unique file ID also has "owner" and a popularimeter also has "counter".
  if (f.contains("owner")) {
    return "owner " + f["owner"].get<std::string>() + ", " +
           std::to_string(f["data_size"].get<int64_t>()) + " bytes";
  }
  if (f.contains("counter")) return "counter " + std::to_string(f["counter"].get<uint64_t>());
  // The last resort, for instance for a record frame that could not be decoded or a play counter
  // of unusual length.
  return std::to_string(f["size"].get<int64_t>()) + " bytes";
}

}  // namespace sondrel

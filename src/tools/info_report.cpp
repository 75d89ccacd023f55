/*
 * Builds the report on one MP3 file as a JSON value and prints it as a JSON line or as indented
 * text. The Describe functions read the file and tag objects; the Write functions see only the
 * JSON, so both outputs rest on the same data and a key renamed on one side must be renamed on the
 * other. A missing stream or tag is null, which the text writers test before they read any key.
 * Keys appear in the order they are assigned, because the JSON type is the ordered one.
 */
#include "tools/info_report.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>

#include "platform/codepage.h"
#include "platform/unicode.h"
#include "tools/info_changes.h"
#include "tools/info_frames.h"

namespace sondrel {

using json = nlohmann::ordered_json;
using namespace rillwerk;

namespace {

// JSON text is Unicode, a path is bytes: one that is not UTF-8 is shown with
// U+FFFD and carried exactly in "path_base64".
void PutPath(json& report, const std::string& path) {
  // Called on an empty value, so these keys lead the line. "path" still holds the raw bytes here:
  // U+FFFD comes in when WriteJsonLine dumps it, while WriteHuman prints the bytes as they are.
  report["schema"] = kJsonSchema;
  report["path"] = path;
  if (!platform::IsValidUtf8(path)) report["path_base64"] = platform::Base64(path);
}

const char* const kChannelModes[] = {"stereo", "joint stereo", "dual channel", "single channel"};
// The empty entry at 0 lets the layer number serve directly as the index.
const char* const kLayerNames[] = {"", "I", "II", "III"};

// 1, 2 and 2.5 as they are written in the names of the standards.
json MpegVersion(int version) {
  // 2.5 is stored as a floating-point number and other versions as integers; MpegVersionText tells
  // them apart by that type.
  if (version == 3) return 2.5;
  return version;
}

std::string MpegVersionText(const json& version) {
  return version.is_number_integer() ? std::to_string(version.get<int>()) : "2.5";
}

json DescribeStream(const TMP3File& file) {
  if (!file.Valid()) return nullptr;
  const TMpegInfo& info = file.MpegInfo();
  json s;
  s["mpeg_version"] = MpegVersion(info.Version());
  s["layer"] = info.Layer();
  s["bitrate"] = file.Bitrate();
  s["vbr"] = info.Vbr();
  s["samplerate"] = file.Samplerate();
  // The mask keeps the index within the table's four entries.
  s["channel_mode"] = kChannelModes[info.Channelmode() & 3];
  s["channels"] = file.Channels();
  s["frames"] = info.Frames();
  s["duration"] = file.Duration();
  s["duration_text"] = FormatDuration(file.Duration());
  s["first_frame_position"] = info.FirstHeaderPosition();
  return s;
}

}  // namespace

json DescribeID3v1Tag(const TID3v1Tag& tag, bool asWritten) {
  // With asWritten set, a tag the file does not have yet is described too, instead of giving null.
  if (!tag.Exists() && !asWritten) return nullptr;
  json t;
  t["version"] = tag.Version() == 1 ? "1.1" : "1.0";
  t["title"] = tag.Title();
  t["artist"] = tag.Artist();
  t["album"] = tag.Album();
  // The year is converted from the ANSI code page and trimmed here, unlike the other text fields,
  // which are stored as the tag returns them.
  t["year"] = platform::TrimControl(platform::AnsiToUtf8(tag.Year()));
  t["comment"] = tag.Comment();
  // Stored as a number, which WriteID3v1 reads back as int. std::stoi needs text that begins with
  // a number and throws otherwise.
  t["track"] = std::stoi(tag.Track());
  t["genre"] = tag.Genre();
  return t;
}

json DescribeID3v2Tag(const TID3v2Tag& tag, bool asWritten) {
  if (!tag.Exists() && !asWritten) return nullptr;
  json t;
  const TID3Version v = tag.Version();
  t["version"] = "2." + std::to_string(v.Major) + "." + std::to_string(v.Minor);
  // Wrapping both branches in json gives the conditional a single type. Size and padding are null
  // together, so WriteID3v2 tests only the size.
  t["size"] = asWritten ? json(nullptr) : json(tag.Size());
  t["padding"] = asWritten ? json(nullptr) : json(tag.Padding());
  t["flags"] = {{"unsynchronisation", tag.FlgUnsynch()}, {"compression", tag.FlgCompression()},
                {"extended_header", tag.FlgExtended()},  {"experimental", tag.FlgExperimental()},
                {"footer", tag.FlgFooterPresent()},      {"unknown", tag.FlgUnknown()}};
  // Starting from an explicit array makes a tag without frames show [] and not null.
  json frames = json::array();
  for (const auto& frame : tag.Frames) frames.push_back(DescribeFrame(*frame));
  t["frames"] = std::move(frames);
  return t;
}

json DescribeTags(const TMP3File& file) {
  return {{"id3v1", DescribeID3v1Tag(file.ID3v1Tag())},
          {"id3v2", DescribeID3v2Tag(file.ID3v2Tag())}};
}

namespace {

void WriteStream(const json& s, std::ostream& out) {
  if (s.is_null()) {
    out << "  Audio:  no MPEG audio found\n";
    return;
  }
  // The value is const, so operator[] cannot add a missing key: each key read here must be one
  // that DescribeStream sets.
  out << "  Audio:  MPEG-" << MpegVersionText(s["mpeg_version"]) << " Layer "
      << kLayerNames[s["layer"].get<int>() & 3] << ", " << s["bitrate"].get<int>() << " kbit/s "
      << (s["vbr"].get<bool>() ? "VBR" : "CBR") << ", " << s["samplerate"].get<int>() << " Hz, "
      << s["channel_mode"].get<std::string>() << " (" << s["channels"].get<int>()
      << (s["channels"].get<int>() == 1 ? " channel)\n" : " channels)\n");
  out << "          " << s["frames"].get<int64_t>() << " frames, playing time "
      << s["duration_text"].get<std::string>() << ", first frame at byte "
      << s["first_frame_position"].get<int64_t>() << "\n";
}

void WriteID3v1(const json& t, std::ostream& out) {
  if (t.is_null()) {
    out << "  ID3v1:  none\n";
    return;
  }
  out << "  ID3v1:  version " << t["version"].get<std::string>() << "\n";
  // Pairs of JSON key and label, text fields only. The track is written apart because it is a
  // number, and get<std::string>() would throw on it.
  const char* const fields[][2] = {{"title", "Title"}, {"artist", "Artist"},   {"album", "Album"},
                                   {"year", "Year"},   {"comment", "Comment"}, {"genre", "Genre"}};
  for (const auto& field : fields) {
    out << "          " << field[1] << ": " << t[field[0]].get<std::string>() << "\n";
  }
  out << "          Track: " << t["track"].get<int>() << "\n";
}

void WriteID3v2(const json& t, std::ostream& out) {
  if (t.is_null()) {
    out << "  ID3v2:  none\n";
    return;
  }
  std::string flags;
  for (const auto& [name, set] : t["flags"].items()) {
    // Joins the names of the set flags: unsynchronisation and footer give "unsynchronisation,
    // footer".
    if (set.get<bool>()) flags += (flags.empty() ? "" : ", ") + name;
  }
  out << "  ID3v2:  version " << t["version"].get<std::string>() << ", ";
  if (t["size"].is_null()) {
    out << "size known once written";
  } else {
    out << t["size"].get<int64_t>() << " bytes, padding " << t["padding"].get<int64_t>()
        << " bytes";
  }
  out << ", flags: " << (flags.empty() ? "none" : flags) << "\n";
  for (const auto& f : t["frames"]) {
    out << "          " << f["id"].get<std::string>() << "  " << f["description"].get<std::string>()
        << ": " << FrameContentText(f) << "\n";
  }
}

}  // namespace

// Negative times count as zero, and hours are not capped. 3725 seconds give 3725 / 3600 = 1, 62 %
// 60 = 2 and 3725 % 60 = 5, so "1:02:05"; 90000 seconds give "25:00:00".
std::string FormatDuration(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // Large enough for any int64_t: at most 16 digits of hours, six characters for the rest and the
  // terminator.
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

json DescribeFile(const std::string& path, const TMP3File& file) {
  json r;
  PutPath(r, path);
  r["file_size"] = file.FileSize();
  r["valid"] = file.Valid();
  // Null exactly when "valid" is false, as both come from Valid().
  r["mpeg"] = DescribeStream(file);
  r["id3v1"] = DescribeID3v1Tag(file.ID3v1Tag());
  r["id3v2"] = DescribeID3v2Tag(file.ID3v2Tag());
  return r;
}

json DescribeProblem(const std::string& path, const std::string& code, const std::string& message) {
  json r;
  PutPath(r, path);
  // An empty code becomes null, so the key is there either way. HandleFile also takes this "error"
  // object alone, to add it to a full report.
  r["error"] = {{"code", code.empty() ? json(nullptr) : json(code)}, {"message", message}};
  return r;
}

void WriteJsonLine(const json& report, std::ostream& out) {
  // An indent of -1 keeps the value on one line, and line breaks inside strings are escaped.
  // Non-ASCII text stays UTF-8, and the replace handler puts U+FFFD for invalid bytes where the
  // default would throw.
  out << report.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
}

// Needs a report with the keys DescribeFile sets; a value from DescribeProblem lacks the size,
// stream and tags read here.
void WriteHuman(const json& report, std::ostream& out) {
  out << report["path"].get<std::string>() << "\n";
  out << "  File:   " << report["file_size"].get<int64_t>() << " bytes\n";
  WriteStream(report["mpeg"], out);
  WriteID3v1(report["id3v1"], out);
  WriteID3v2(report["id3v2"], out);
  // DescribeFile does not set "changes", so its presence is tested before it is read.
  if (report.contains("changes")) WriteChanges(report["changes"], out);
  out << "\n";
}

}  // namespace sondrel

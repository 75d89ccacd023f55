/*
 * Translates picture type numbers to names and descriptions and back, and recognises image formats
 * from their first bytes. The two constant tables drive the lookups, so nothing is kept between
 * calls. A MIME type found from the bytes can be passed on to the extension lookup. Input that
 * matches nothing gives an empty string or an empty optional.
 */
#include "id3/id3v2_picture_types.h"

#include <array>
#include <cstring>

#include "platform/unicode.h"

namespace rillwerk {
namespace {

struct TPictureType {
  const char* name;
  const char* description;
};

// Indexed by the type byte of the frame layout.
constexpr std::array<TPictureType, kPictureTypeCount> kPictureTypes{{
    {"other", "Other"},
    {"icon", "32x32 pixels file icon"},
    {"other-icon", "Other file icon"},
    {"front", "Cover (front)"},
    {"back", "Cover (back)"},
    {"leaflet", "Leaflet page"},
    {"media", "Media"},
    {"lead-artist", "Lead artist/lead performer/soloist"},
    {"artist", "Artist/performer"},
    {"conductor", "Conductor"},
    {"band", "Band/Orchestra"},
    {"composer", "Composer"},
    {"lyricist", "Lyricist/text writer"},
    {"recording-location", "Recording Location"},
    {"during-recording", "During recording"},
    {"during-performance", "During performance"},
    {"screen-capture", "Movie/video screen capture"},
    {"fish", "A bright coloured fish"},
    {"illustration", "Illustration"},
    {"band-logo", "Band/artist logotype"},
    {"publisher-logo", "Publisher/Studio logotype"},
}};

struct TImageFormat {
  const char* mime;
  const char* extension;
  const char* formatV2;  // the three letters of a version 2.2 picture
};

constexpr TImageFormat kImageFormats[] = {
    {"image/jpeg", "jpg", "JPG"}, {"image/png", "png", "PNG"}, {"image/gif", "gif", "GIF"},
    {"image/webp", "webp", ""},   {"image/bmp", "bmp", "BMP"},
};

// The size is compared before memcmp reads, so short input fails the test: "WEBP" at offset 8
// needs 12 bytes. As strlen measures `magic`, a signature cannot contain a zero byte.
bool StartsWith(const uint8_t* bytes, size_t size, size_t at, const char* magic) {
  const size_t length = std::strlen(magic);
  return size >= at + length && std::memcmp(bytes + at, magic, length) == 0;
}

// Takes an int so that negative numbers are refused before callers cast to size_t for the index.
bool InTable(int type) { return type >= 0 && type < kPictureTypeCount; }

}  // namespace

std::string PictureTypeDescription(int type) {
  return InTable(type) ? kPictureTypes[static_cast<size_t>(type)].description : "";
}

std::string PictureTypeName(int type) {
  return InTable(type) ? kPictureTypes[static_cast<size_t>(type)].name : "";
}

std::optional<uint8_t> PictureTypeFromText(const std::string& text) {
  // At most two digits get here, so stoi cannot overflow. "03" gives 3, while "100" and "-1" go on
  // to the name search and find nothing.
  if (!text.empty() && text.size() <= 2 &&
      text.find_first_not_of("0123456789") == std::string::npos) {
    const int number = std::stoi(text);
    if (InTable(number)) return static_cast<uint8_t>(number);
    return std::nullopt;
  }
  // "Band_Logo" becomes "band-logo" and matches at index 19, which is its type.
  std::string name = platform::LowerCaseUtf8(text);
  for (char& c : name)
    if (c == '_') c = '-';
  for (size_t type = 0; type < kPictureTypes.size(); ++type)
    if (name == kPictureTypes[type].name) return static_cast<uint8_t>(type);
  return std::nullopt;
}

std::string PictureMimeType(const uint8_t* bytes, size_t size) {
  if (StartsWith(bytes, size, 0, "\xFF\xD8\xFF")) return "image/jpeg";
  if (StartsWith(bytes, size, 0, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (StartsWith(bytes, size, 0, "GIF87a") || StartsWith(bytes, size, 0, "GIF89a"))
    return "image/gif";
  // RIFF is a container for other formats too, so the form name behind the four size bytes
  // decides.
  if (StartsWith(bytes, size, 0, "RIFF") && StartsWith(bytes, size, 8, "WEBP")) return "image/webp";
  if (StartsWith(bytes, size, 0, "BM") && size >= 14) return "image/bmp";
  return "";
}

std::string PictureExtension(const std::string& mime) {
  const std::string wanted = platform::LowerCaseUtf8(mime);
  for (const TImageFormat& format : kImageFormats) {
    // The table's formats are capitals, hence lowered like the input. A row without one is
    // skipped, or an empty `mime` would match it.
    if (wanted == format.mime ||
        (format.formatV2[0] != '\0' && wanted == platform::LowerCaseUtf8(format.formatV2))) {
      return format.extension;
    }
  }
  // Taggers write "image/jpg" as often as the registered name.
  if (wanted == "image/jpg") return "jpg";
  return "";
}

}  // namespace rillwerk

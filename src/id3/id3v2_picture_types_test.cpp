/*
 * Checks the format detection, the type lookups and the extension lookup against tables of inputs
 * and expected results. The inputs include the edges of each rule: truncated signatures, numbers
 * just beyond the table, odd letter case and empty text.
 */
#include "id3/id3v2_picture_types.h"

#include <gtest/gtest.h>

#include <string>

namespace rillwerk {
namespace {

using namespace std::string_literals;

// Passes the string's own length, so zero bytes inside a case count as image bytes.
std::string Mime(const std::string& bytes) {
  return PictureMimeType(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(PictureTypes, ImageFormatFromTheFirstBytes) {
  // Cases with embedded zeros carry the `s` suffix, since a plain literal would end at its first
  // zero when turned into a string.
  const struct {
    std::string bytes;
    const char* mime;
  } cases[] = {
      {"\xFF\xD8\xFF\xE0rest", "image/jpeg"},
      {"\x89PNG\r\n\x1A\n\0\0"s, "image/png"},
      {"GIF89a...", "image/gif"},
      {"GIF87a...", "image/gif"},
      {"RIFF\x10\0\0\0WEBPVP8 "s, "image/webp"},
      {"RIFF\x10\0\0\0WAVEfmt "s, ""},  // another RIFF file
      {"BM" + std::string(12, '\0'), "image/bmp"},
      {"BM", ""},  // too short for a bitmap's header
      {"\xFF\xD8", ""},
      {"<svg", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Mime(c.bytes), c.mime) << c.bytes;
}

TEST(PictureTypes, NamesNumbersAndExtensions) {
  const struct {
    const char* text;
    int type;  // -1: none
  } cases[] = {{"front", 3}, {"FRONT", 3},  {"back", 4},    {"0", 0},          {"20", 20},
               {"21", -1},   {"03", 3},     {"-1", -1},     {"band_logo", 19}, {"fish", 17},
               {"", -1},     {"cover", -1}, {"front ", -1}, {"100", -1}};
  // An empty optional is turned into -1, so one int column covers both outcomes. "front " shows
  // that blanks are not trimmed, and "100" that three digits are not taken as a number.
  for (const auto& c : cases) {
    const auto type = PictureTypeFromText(c.text);
    EXPECT_EQ(type ? int(*type) : -1, c.type) << c.text;
  }
  // Every name leads back to its number.
  for (int type = 0; type < kPictureTypeCount; ++type) {
    // Fails if two rows ever share a name, because the search returns the first match, or if a
    // name contains a capital or "_", which the folded input can never equal.
    EXPECT_EQ(PictureTypeFromText(PictureTypeName(type)), type);
    EXPECT_NE(PictureTypeDescription(type), "");
  }
  EXPECT_EQ(PictureTypeDescription(kFrontCover), "Cover (front)");
  // 21 is the first number past the table.
  EXPECT_EQ(PictureTypeName(21), "");
  const std::pair<const char*, const char*> extensions[] = {{"image/jpeg", "jpg"},
                                                            {"image/JPEG", "jpg"},
                                                            {"image/jpg", "jpg"},
                                                            {"JPG", "jpg"},
                                                            {"image/png", "png"},
                                                            {"PNG", "png"},
                                                            {"image/gif", "gif"},
                                                            {"image/webp", "webp"},
                                                            {"image/bmp", "bmp"},
                                                            {"image/tiff", ""},
                                                            {"", ""}};
  for (const auto& [mime, extension] : extensions)
    EXPECT_EQ(PictureExtension(mime), extension) << mime;
}

}  // namespace
}  // namespace rillwerk

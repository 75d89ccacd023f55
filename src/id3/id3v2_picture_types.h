/// @file
/// What the attached-picture frame's bytes mean beyond their layout: the 21
/// picture types with their names, and the image format of picture bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rillwerk {

constexpr uint8_t kPictureTypeCount = 21;  ///< picture types 0 to 20
constexpr uint8_t kFrontCover = 3;         ///< the type of the front cover

/// The description of a picture type ("Cover (front)"); "" beyond the table.
std::string PictureTypeDescription(int type);
/// The short name of a picture type ("front"), as a command line takes it
/// and as exported pictures are named; "" beyond the table.
std::string PictureTypeName(int type);
/// A type given as its number (0 to 20) or its short name, in any letter
/// case, "_" taken for "-"; nothing for anything else.
std::optional<uint8_t> PictureTypeFromText(const std::string& text);

/// The MIME type the first bytes of an image show (JPEG, PNG, GIF, WebP,
/// BMP); "" when they show none of these.
std::string PictureMimeType(const uint8_t* bytes, size_t size);
/// The file name extension of an image MIME type ("jpg" for image/jpeg,
/// also for the version 2.2 format "JPG"); "" for a type not known.
std::string PictureExtension(const std::string& mime);

}  // namespace rillwerk

/// @file
/// The attached pictures of an ID3v2 tag as plain values: every picture with
/// its bytes, the cover, and putting or removing pictures by their type and
/// description, without the finders' wildcard texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "id3/id3v2_frame.h"
#include "id3/id3v2_picture_types.h"
#include "id3/id3v2_tag.h"

namespace rillwerk {

/// A picture of the tag (APIC; PIC in version 2.2) with its own copy of
/// the image bytes.
struct TPicture {
  /// The MIME type as stored ("image/jpeg"); a version 2.2 tag stores a
  /// three-letter format instead ("JPG"). PictureExtension knows both.
  std::string mime;
  uint8_t type = kFrontCover;  ///< 0 to 20, PictureTypeDescription names them
  std::string description;     ///< UTF-8
  TBuffer data;                ///< the image file's bytes
};

/// A picture where it lies in its frame, its bytes not copied: for a caller
/// that looks at a cover or writes it out once. `data` stays valid until
/// the frame is changed or destroyed (the tag cleared, read again, or a
/// picture put or removed).
struct TPictureRef {
  std::string mime;               ///< as TPicture::mime
  uint8_t type = kFrontCover;     ///< as TPicture::type
  std::string description;        ///< UTF-8
  const uint8_t* data = nullptr;  ///< the image file's bytes, inside the frame
  size_t size = 0;                ///< how many
};

/// Every picture of the tag, in file order. A picture frame whose body
/// cannot be interpreted (compressed, encrypted, too short) is left out.
std::vector<TPicture> Pictures(const TID3v2Tag& tag);
/// The pictures of Pictures, their bytes left in the frames.
std::vector<TPictureRef> PictureRefs(const TID3v2Tag& tag);

/// The first front cover; without one the first picture of any type;
/// nothing when the tag has no picture.
std::optional<TPicture> CoverPicture(const TID3v2Tag& tag);
/// The picture of CoverPicture, its bytes left in the frame.
std::optional<TPictureRef> CoverPictureRef(const TID3v2Tag& tag);

/// Puts the picture into the tag, in place of the first one of the same type
/// and description (its place in the tag kept), else as a new frame at the
/// end. False, with the tag unchanged, for a picture without bytes or a type
/// beyond 20.
bool PutPicture(TID3v2Tag& tag, const TPicture& picture);

/// Removes every picture of that type; returns how many went.
size_t RemovePictures(TID3v2Tag& tag, uint8_t type);

}  // namespace rillwerk

/*
 * Reads, chooses, replaces and removes the picture frames of a tag. Each function walks the tag's
 * frames, keeps those with the picture ID and has them parsed into a reference whose bytes stay in
 * the frame. The copying functions build on the referencing ones, so both give the same pictures
 * in the same order.
 */
#include "id3/id3v2_pictures.h"

#include <algorithm>
#include <optional>

#include "platform/stream.h"

namespace rillwerk {
namespace {

// The ID depends on the tag's major version, so it is looked up for the tag at hand rather than
// compared with a fixed text.
bool IsPictureFrame(const TID3v2Tag& tag, const TID3v2Frame& frame) {
  return frame.FrameIDString() == FrameIDString(IDv2_PICTURE, tag.Version().Major);
}

std::optional<TPictureRef> PictureRefOf(const TID3v2Frame& frame) {
  TPictureRef picture;
  if (!frame.GetPicture(picture.mime, picture.type, picture.description, picture.data,
                        picture.size))
    return {};
  return picture;
}

// Takes the reference by value so its strings can be moved out; only the image bytes are copied.
TPicture Copied(TPictureRef ref) {
  return {std::move(ref.mime), ref.type, std::move(ref.description),
          TBuffer(ref.data, ref.data + ref.size)};
}

}  // namespace

std::vector<TPictureRef> PictureRefs(const TID3v2Tag& tag) {
  std::vector<TPictureRef> pictures;
  for (const auto& frame : tag.Frames) {
    if (!IsPictureFrame(tag, *frame)) continue;
    if (std::optional<TPictureRef> picture = PictureRefOf(*frame))
      pictures.push_back(std::move(*picture));
  }
  return pictures;
}

std::vector<TPicture> Pictures(const TID3v2Tag& tag) {
  std::vector<TPicture> pictures;
  for (TPictureRef& ref : PictureRefs(tag)) pictures.push_back(Copied(std::move(ref)));
  return pictures;
}

std::optional<TPictureRef> CoverPictureRef(const TID3v2Tag& tag) {
  std::optional<TPictureRef> first;
  for (const auto& frame : tag.Frames) {
    if (!IsPictureFrame(tag, *frame)) continue;
    std::optional<TPictureRef> picture = PictureRefOf(*frame);
    if (!picture) continue;
    // A front cover ends the search at once, while another type is only remembered. With types 0,
    // 4, 3 in the tag the result is 3; with 0, 4 it is 0.
    if (picture->type == kFrontCover) return picture;
    if (!first) first = std::move(picture);
  }
  return first;
}

std::optional<TPicture> CoverPicture(const TID3v2Tag& tag) {
  std::optional<TPictureRef> ref = CoverPictureRef(tag);
  if (!ref) return {};
  return Copied(std::move(*ref));
}

bool PutPicture(TID3v2Tag& tag, const TPicture& picture) {
  // Checked before any frame is touched, so a refusal leaves the tag unchanged.
  if (picture.data.empty() || picture.type >= kPictureTypeCount) return false;
  TID3v2Frame* target = nullptr;
  for (const auto& frame : tag.Frames) {
    if (!IsPictureFrame(tag, *frame)) continue;
    const std::optional<TPictureRef> old = PictureRefOf(*frame);
    // Both must match exactly. A frame that cannot be parsed never matches and is therefore not
    // overwritten.
    if (old && old->type == picture.type && old->description == picture.description) {
      target = frame.get();
      break;
    }
  }
  if (!target) target = tag.AddFrame(IDv2_PICTURE);
  platform::TMemoryStream bytes(picture.data);
  target->SetPicture(picture.mime, picture.type, picture.description, bytes);
  return true;
}

size_t RemovePictures(TID3v2Tag& tag, uint8_t type) {
  const size_t before = tag.Frames.size();
  // remove_if tests each pointer before moving it, so the predicate never dereferences an emptied
  // one. Picture frames that cannot be parsed stay, as their type is unknown.
  tag.Frames.erase(std::remove_if(tag.Frames.begin(), tag.Frames.end(),
                                  [&](const auto& frame) {
                                    if (!IsPictureFrame(tag, *frame)) return false;
                                    const std::optional<TPictureRef> picture = PictureRefOf(*frame);
                                    return picture && picture->type == type;
                                  }),
                   tag.Frames.end());
  return before - tag.Frames.size();
}

}  // namespace rillwerk

#include "id3/id3v2_pictures.h"

#include <algorithm>
#include <optional>

#include "platform/stream.h"

namespace rillwerk {
namespace {

bool IsPictureFrame(const TID3v2Tag& tag, const TID3v2Frame& frame) {
  return frame.FrameIDString() == FrameIDString(IDv2_PICTURE, tag.Version().Major);
}

std::optional<TPicture> PictureOf(const TID3v2Frame& frame) {
  TPicture picture;
  platform::TMemoryStream bytes;
  if (!frame.GetPicture(picture.mime, picture.type, picture.description, bytes)) return {};
  picture.data = bytes.Bytes();
  return picture;
}

}  // namespace

std::vector<TPicture> Pictures(const TID3v2Tag& tag) {
  std::vector<TPicture> pictures;
  for (const auto& frame : tag.Frames) {
    if (!IsPictureFrame(tag, *frame)) continue;
    if (std::optional<TPicture> picture = PictureOf(*frame))
      pictures.push_back(std::move(*picture));
  }
  return pictures;
}

std::optional<TPicture> CoverPicture(const TID3v2Tag& tag) {
  std::vector<TPicture> pictures = Pictures(tag);
  if (pictures.empty()) return {};
  const auto front = std::find_if(pictures.begin(), pictures.end(),
                                  [](const TPicture& p) { return p.type == kFrontCover; });
  return std::move(front != pictures.end() ? *front : pictures.front());
}

bool PutPicture(TID3v2Tag& tag, const TPicture& picture) {
  if (picture.data.empty() || picture.type >= kPictureTypeCount) return false;
  TID3v2Frame* target = nullptr;
  for (const auto& frame : tag.Frames) {
    if (!IsPictureFrame(tag, *frame)) continue;
    const std::optional<TPicture> old = PictureOf(*frame);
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
  tag.Frames.erase(std::remove_if(tag.Frames.begin(), tag.Frames.end(),
                                  [&](const auto& frame) {
                                    if (!IsPictureFrame(tag, *frame)) return false;
                                    const std::optional<TPicture> picture = PictureOf(*frame);
                                    return picture && picture->type == type;
                                  }),
                   tag.Frames.end());
  return before - tag.Frames.size();
}

}  // namespace rillwerk

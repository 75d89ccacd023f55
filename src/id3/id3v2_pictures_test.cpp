/*
 * Tests reading, choosing, putting and removing pictures on tags built in memory. Pictures enter
 * either through the tag's own accessor or through PutPicture, and some tests write the tag to a
 * stream and read it back before comparing. Each image is a run of one repeated byte, with fill
 * and length chosen per picture, so a mixed-up picture shows in the comparison.
 */
#include "id3/id3v2_pictures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace rillwerk {
namespace {

TBuffer Image(uint8_t fill, size_t size) { return TBuffer(size, fill); }

// A tag of `version` with the pictures put through the accessor by
// description, as the finders see them.
void AddThroughAccessor(TID3v2Tag& tag, const std::string& mime, uint8_t type,
                        const std::string& description, const TBuffer& bytes) {
  platform::TMemoryStream stream(bytes);
  tag.SetPicture(mime, type, description, &stream);
}

// The tag as written and read back, so the pictures are those of the bytes.
void RoundTrip(TID3v2Tag& tag) {
  // A failed ASSERT here leaves only this helper; the calling test continues and reports its own
  // failures as well.
  platform::TMemoryStream stream;
  ASSERT_EQ(tag.WriteToStream(stream), MP3ERR_None);
  // Back to the start, since reading would otherwise begin behind the bytes just written.
  stream.SetPosition(0);
  ASSERT_EQ(tag.ReadFromStream(stream), MP3ERR_None);
}

TEST(Pictures, EveryPictureWithItsBytesInFileOrder) {
  const struct {
    uint8_t version;
    const char* mime;        // given
    const char* storedMime;  // read back
  } cases[] = {
      {2, "image/png", "PNG"}, {3, "image/png", "image/png"}, {4, "image/png", "image/png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.version));
    TID3v2Tag tag;
    tag.ReplaceFrames({c.version, 0}, {});
    // A frame that is no picture comes first, so the picture functions have to skip it.
    tag.SetTitle("Titel");
    // The back cover goes in before the front cover, so the checks below tell file order from
    // order by type.
    AddThroughAccessor(tag, c.mime, 4, "Rückseite", Image(0xBB, 300));
    // 70000 bytes is more than 16 bits can count (65535), so a frame size cut to two bytes would
    // show.
    AddThroughAccessor(tag, c.mime, kFrontCover, "", Image(0xAA, 70000));
    RoundTrip(tag);

    const std::vector<TPicture> pictures = Pictures(tag);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].type, 4);
    EXPECT_EQ(pictures[0].description, "Rückseite");
    EXPECT_EQ(pictures[0].mime, c.storedMime);
    EXPECT_EQ(pictures[0].data, Image(0xBB, 300));
    EXPECT_EQ(pictures[1].type, kFrontCover);
    EXPECT_EQ(pictures[1].data, Image(0xAA, 70000));
    // Holds for both stored forms, "PNG" in version 2 and "image/png" in versions 3 and 4.
    EXPECT_EQ(PictureExtension(pictures[1].mime), "png");

    // The same pictures, their bytes where they lie in the frames.
    const std::vector<TPictureRef> refs = PictureRefs(tag);
    ASSERT_EQ(refs.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(refs[i].mime, pictures[i].mime);
      EXPECT_EQ(refs[i].type, pictures[i].type);
      EXPECT_EQ(refs[i].description, pictures[i].description);
      EXPECT_EQ(TBuffer(refs[i].data, refs[i].data + refs[i].size), pictures[i].data);
    }
    // A second call gives the same address, which separate copies could not while `refs` is still
    // in use.
    EXPECT_EQ(PictureRefs(tag)[1].data, refs[1].data);  // not a copy
  }
}

TEST(Pictures, AFrameWithoutPictureBytesIsNoPicture) {
  TID3v2Tag tag;
  AddThroughAccessor(tag, "image/png", kFrontCover, "ganz", Image(7, 5));
  // The body cut behind the description's terminator: no bytes of an image.
  platform::TMemoryStream body;
  tag.Frames[0]->GetData(body);
  // The image was 5 bytes long and lies at the end of the body, so this cut takes exactly the
  // image.
  body.SetSize(body.GetSize() - 5);
  tag.Frames[0]->SetData(body);
  std::string mime, description;
  uint8_t type = 0;
  // Starts as a non-null pointer with size 1, so the checks below prove that GetPicture resets
  // both even when it returns false.
  const uint8_t* bytes = body.Memory();
  size_t size = 1;
  EXPECT_FALSE(tag.Frames[0]->GetPicture(mime, type, description, bytes, size));
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(size, 0u);
  // The text ahead of the missing image is still parsed, so a filled description does not mean
  // that there is a picture.
  EXPECT_EQ(description, "ganz");
  EXPECT_TRUE(Pictures(tag).empty());
  EXPECT_TRUE(PictureRefs(tag).empty());
  EXPECT_FALSE(CoverPictureRef(tag));
}

TEST(Pictures, TheCoverIsTheFrontElseTheFirstPicture) {
  TID3v2Tag tag;
  EXPECT_FALSE(CoverPicture(tag));
  EXPECT_FALSE(CoverPictureRef(tag));
  AddThroughAccessor(tag, "image/jpeg", 0, "anderes", Image(1, 10));
  // ASSERT rather than EXPECT, because the next line dereferences the result.
  ASSERT_TRUE(CoverPicture(tag));
  EXPECT_EQ(CoverPicture(tag)->data, Image(1, 10));
  ASSERT_TRUE(CoverPictureRef(tag));
  EXPECT_EQ(CoverPictureRef(tag)->description, "anderes");
  // With types 0 and 4 ahead of it, the front cover added next is last in the tag and must still
  // win.
  AddThroughAccessor(tag, "image/jpeg", 4, "hinten", Image(3, 30));
  AddThroughAccessor(tag, "image/jpeg", kFrontCover, "vorne", Image(2, 20));
  EXPECT_EQ(CoverPicture(tag)->description, "vorne");
  EXPECT_EQ(CoverPicture(tag)->data, Image(2, 20));
  const std::optional<TPictureRef> ref = CoverPictureRef(tag);
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->description, "vorne");
  EXPECT_EQ(TBuffer(ref->data, ref->data + ref->size), Image(2, 20));
}

TEST(Pictures, PutReplacesTheSameTypeAndDescriptionInItsPlaceElseAdds) {
  TID3v2Tag tag;
  tag.SetTitle("Titel");
  ASSERT_TRUE(PutPicture(tag, {"image/jpeg", kFrontCover, "", Image(1, 10)}));
  // Put between the pictures so that a replacement moved to the end would change the frame order
  // checked below.
  tag.SetArtist("Jemand");
  // The same type under another description, and another type: new frames.
  ASSERT_TRUE(PutPicture(tag, {"image/jpeg", kFrontCover, "groß", Image(2, 10)}));
  ASSERT_TRUE(PutPicture(tag, {"image/png", 4, "", Image(3, 10)}));
  // The first one again: replaced where it stood.
  ASSERT_TRUE(PutPicture(tag, {"image/png", kFrontCover, "", Image(4, 99)}));
  RoundTrip(tag);
  // Title, first front cover, artist, second front cover and back cover: four puts made only three
  // picture frames.
  ASSERT_EQ(tag.Frames.size(), 5u);
  // Index 1 is the place directly behind the title, where the replaced picture stood.
  EXPECT_EQ(tag.Frames[1]->FrameIDString(), "APIC");
  const std::vector<TPicture> pictures = Pictures(tag);
  ASSERT_EQ(pictures.size(), 3u);
  // The replacement takes over the new MIME type along with the bytes; it was "image/jpeg" before.
  EXPECT_EQ(pictures[0].mime, "image/png");
  EXPECT_EQ(pictures[0].data, Image(4, 99));
  EXPECT_EQ(pictures[1].description, "groß");
  EXPECT_EQ(pictures[2].type, 4);

  // Nothing to put: the tag stays as it is.
  EXPECT_FALSE(PutPicture(tag, {"image/png", kFrontCover, "", {}}));
  // Has image bytes, so only the type, 21 and thus one beyond the last, can cause the refusal.
  EXPECT_FALSE(PutPicture(tag, {"image/png", kPictureTypeCount, "", Image(5, 1)}));
  EXPECT_EQ(Pictures(tag).size(), 3u);
  EXPECT_EQ(Pictures(tag)[0].data, Image(4, 99));
}

TEST(Pictures, RemoveTakesEveryPictureOfTheTypeAndNothingElse) {
  TID3v2Tag tag;
  tag.SetTitle("Titel");
  ASSERT_TRUE(PutPicture(tag, {"image/jpeg", kFrontCover, "a", Image(1, 10)}));
  ASSERT_TRUE(PutPicture(tag, {"image/jpeg", 4, "", Image(2, 10)}));
  // The two front covers are separated by a back cover and differ in description, so removal has
  // to go by type alone and through the whole tag.
  ASSERT_TRUE(PutPicture(tag, {"image/jpeg", kFrontCover, "b", Image(3, 10)}));
  EXPECT_EQ(RemovePictures(tag, kFrontCover), 2u);
  ASSERT_EQ(Pictures(tag).size(), 1u);
  EXPECT_EQ(Pictures(tag)[0].type, 4);
  EXPECT_EQ(tag.Title(), "Titel");
  // With none of the type left, the count is 0.
  EXPECT_EQ(RemovePictures(tag, kFrontCover), 0u);
}

}  // namespace
}  // namespace rillwerk

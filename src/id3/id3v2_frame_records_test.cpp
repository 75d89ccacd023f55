/*
 * Checks the record frames against bytes written out by hand, so that the layout itself is fixed
 * and not just the agreement of writer and reader. Chapters and tables of contents are set,
 * compared with the expected body and read back or read from literal bodies. Volume adjustments,
 * general objects and file identifiers are read from literal bodies alone. The cases that must
 * fail are mostly bodies cut at a field boundary or lacking a terminator, where the getters return
 * false. Raw gives the bytes of a text and Hex those of a hex string; WithBody builds a frame
 * around a given body.
 */
#include "id3/id3v2_frame_records.h"

#include <gtest/gtest.h>

#include "helpers/id3v2_frame_bytes.h"

namespace rillwerk {
namespace {

using namespace frametest;

// The version must be that of the enclosing frame, because it decides how the size of the embedded
// title is coded.
std::unique_ptr<TID3v2Frame> Title(const std::string& text, uint8_t version) {
  auto frame = std::make_unique<TID3v2Frame>("TIT2", version);
  frame->SetText(text);
  return frame;
}

// Runs in both versions because the chapter's own fields are the same in each while the embedded
// title's size is not.
TEST(FrameChapter, WritesTheLayoutWithItsFramesInTheVersionsSizes) {
  for (const uint8_t version : {3, 4}) {
    TID3v2Frame frame("CHAP", version);
    TChapterContent chapter;
    chapter.elementID = "chp0";
    chapter.startTime = 1000;
    chapter.endTime = 0x01020304;
    chapter.subFrames.push_back(Title(std::string(200, 'x'), version));
    frame.SetChapter(chapter);
    // 201 bytes of title body: 0xC9 as a plain size, 01 49 as a synchsafe one.
    const TBuffer titleSize = version == 4 ? Hex("00 00 01 49") : Hex("00 00 00 C9");
    // The offsets were not set, so their default kNoByteOffset appears as FFFFFFFF. Behind the
    // title's size come two flag bytes and the encoding byte 00 that belongs to its text.
    EXPECT_EQ(Body(frame), Raw("chp0") + Hex("00 000003E8 01020304 FFFFFFFF FFFFFFFF") +
                               Raw("TIT2") + titleSize + Hex("0000 00") +
                               Raw(std::string(200, 'x')))
        << int(version);

    TChapterContent read;
    ASSERT_TRUE(frame.GetChapter(read));
    EXPECT_EQ(read.elementID, "chp0");
    EXPECT_EQ(
        (std::vector<uint32_t>{read.startTime, read.endTime, read.startOffset, read.endOffset}),
        (std::vector<uint32_t>{1000, 0x01020304, kNoByteOffset, kNoByteOffset}));
    ASSERT_EQ(read.subFrames.size(), 1u);
    EXPECT_EQ(read.subFrames[0]->FrameIDString(), "TIT2");
    EXPECT_EQ(read.subFrames[0]->GetText(), std::string(200, 'x'));
  }
}

// A chapter needs a terminated element ID and 16 bytes behind it. The second body has 14 bytes
// where 18 are needed, and the third runs out before a NUL.
TEST(FrameChapter, ShortOrForeignBodiesAreNoChapter) {
  const char* const bodies[] = {
      "",                                  // nothing
      "63 00 00000000 00000000 FFFFFFFF",  // an offset short
      "63 68 70",                          // no end of the element ID
  };
  for (const char* body : bodies) {
    TChapterContent chapter;
    EXPECT_FALSE(WithBody("CHAP", 4, Hex(body)).GetChapter(chapter)) << body;
  }
  TChapterContent chapter;
  // Version 2.2 has no chapters; a compressed body cannot be read.
  EXPECT_FALSE(
      WithBody("CHA", 2, Hex("63 00 00000000 00000000 FFFFFFFF FFFFFFFF")).GetChapter(chapter));
  // The size 0x12 is 18, the full length of a valid chapter body, so it is the compression bit
  // 0x80 that makes GetChapter refuse.
  TID3v2Frame compressed = ReadFrame(
      3, Raw("CHAP") + Hex("00000012 0080") + Hex("63 00 00000000 00000000 FFFFFFFF FFFFFFFF"));
  EXPECT_FALSE(compressed.GetChapter(chapter));
  // Frames inside that cannot be read end the list, the chapter stays.
  TID3v2Frame cut = WithBody("CHAP", 4,
                             Hex("63 00 00000000 00000001 FFFFFFFF FFFFFFFF") + Raw("TIT2") +
                                 Hex("00 00 00 50 0000 00 41"));
  // The title inside claims 0x50, or 80, bytes but one is left. EmbeddedFrames stops there, while
  // the chapter's own fields have been read.
  ASSERT_TRUE(cut.GetChapter(chapter));
  EXPECT_EQ(chapter.endTime, 1u);
  EXPECT_TRUE(chapter.subFrames.empty());
}

// Writing covers both flags set at once, 02 | 01 = 03; the literal bodies below then set them
// singly, so that a swap of the two bits would show.
TEST(FrameTableOfContents, FlagsChildrenAndFrames) {
  TID3v2Frame frame("CTOC", 4);
  TTableOfContentsContent toc;
  toc.elementID = "toc";
  toc.topLevel = toc.ordered = true;
  toc.children = {"chp0", "chp1"};
  toc.subFrames.push_back(Title("T", 4));
  frame.SetTableOfContents(toc);
  EXPECT_EQ(Body(frame), Raw("toc") + Hex("00 03 02") + Raw("chp0") + Hex("00") + Raw("chp1") +
                             Hex("00") + Raw("TIT2") + Hex("00000002 0000 00 54"));
  const struct {
    const char* body;
    bool read, topLevel, ordered;
    std::vector<std::string> children;
  } cases[] = {
      {"74 00 02 01 61 00", true, true, false, {"a"}},
      {"74 00 01 02 61 00 62 00", true, false, true, {"a", "b"}},
      {"74 00 00 00", true, false, false, {}},
      {"74 00 03 02 61 00", false, false, false, {}},  // a child short
      {"74 00 03", false, false, false, {}},           // no entry count
  };
  for (const auto& c : cases) {
    TTableOfContentsContent read;
    EXPECT_EQ(WithBody("CTOC", 3, Hex(c.body)).GetTableOfContents(read), c.read) << c.body;
    // After a refusal the contents of `read` are not compared.
    if (!c.read) continue;
    EXPECT_EQ(read.topLevel, c.topLevel) << c.body;
    EXPECT_EQ(read.ordered, c.ordered) << c.body;
    EXPECT_EQ(read.children, c.children) << c.body;
  }
  // One entry more than the count byte can state.
  toc.children.assign(256, "c");
  EXPECT_THROW(frame.SetTableOfContents(toc), platform::EStreamError);
}

TEST(FrameVolumeAdjustment, ChannelsWithTheirAdjustmentAndPeak) {
  TVolumeAdjustment volume;
  // Master volume -2 dB (-1024/512), peak 16 bits 0x7FFF; subwoofer +0.5 dB, no peak.
  ASSERT_TRUE(WithBody("RVA2", 4, Raw("track") + Hex("00 01 FC00 10 7FFF 08 0100 00"))
                  .GetVolumeAdjustment(volume));
  EXPECT_EQ(volume.identification, "track");
  // Two entries show that the second channel is found right behind the first one's two peak bytes.
  ASSERT_EQ(volume.channels.size(), 2u);
  EXPECT_EQ(VolumeChannelName(volume.channels[0].channelType), "master volume");
  EXPECT_EQ(volume.channels[0].adjustment, -1024);
  EXPECT_EQ(volume.channels[0].peakBits, 16);
  EXPECT_EQ(volume.channels[0].peak, 0x7FFFu);
  EXPECT_EQ(VolumeChannelName(volume.channels[1].channelType), "subwoofer");
  // 0x0100 is 256, and 256/512 is 0.5 dB.
  EXPECT_EQ(volume.channels[1].adjustment, 256);
  // The table ends at type 8, so 9 is the first without a name.
  EXPECT_EQ(VolumeChannelName(9), "");
  // A peak running past the end of the body.
  EXPECT_FALSE(WithBody("RVA2", 4, Raw("t") + Hex("00 01 0000 20 FF")).GetVolumeAdjustment(volume));
}

TEST(FrameGeneralObject, MimeNameDescriptionAndData) {
  TGeneralObject object;
  ASSERT_TRUE(WithBody("GEOB", 3,
                       Hex("00") + Raw("text/plain") + Hex("00") + Raw("a.txt") + Hex("00") +
                           Raw("Notes") + Hex("00") + Raw("hello"))
                  .GetGeneralObject(object));
  EXPECT_EQ(object.mime, "text/plain");
  EXPECT_EQ(object.filename, "a.txt");
  EXPECT_EQ(object.description, "Notes");
  // The object runs to the end of the body and has no terminator of its own.
  EXPECT_EQ(object.data, Raw("hello"));
  // UTF-16 texts end in two NULs; the object may be empty.
  ASSERT_TRUE(WithBody("GEOB", 4, Hex("01 78 00 FF FE 61 00 00 00 FF FE 62 00 00 00"))
                  .GetGeneralObject(object));
  EXPECT_EQ(object.mime, "x");
  // FF FE is the byte order mark for little-endian, so 61 00 is "a" and the mark is not part of
  // the text.
  EXPECT_EQ(object.filename, "a");
  EXPECT_EQ(object.description, "b");
  EXPECT_TRUE(object.data.empty());
  // An empty body lacks even the encoding byte.
  EXPECT_FALSE(WithBody("GEOB", 4, {}).GetGeneralObject(object));
}

TEST(FrameUniqueFileID, OwnerAndIdentifier) {
  TUniqueFileID id;
  ASSERT_TRUE(
      WithBody("UFID", 4, Raw("http://musicbrainz.org") + Hex("00 01 02 00")).GetUniqueFileID(id));
  EXPECT_EQ(id.owner, "http://musicbrainz.org");
  // The first NUL ends the owner; the later 00 belongs to the identifier and is kept.
  EXPECT_EQ(id.identifier, Hex("01 02 00"));
  // With no NUL there is no telling where the owner ends, so the frame is refused.
  EXPECT_FALSE(WithBody("UFID", 4, Raw("owner")).GetUniqueFileID(id));
}

}  // namespace
}  // namespace rillwerk

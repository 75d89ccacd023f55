// Reading tags that real taggers got wrong: what is read, and whether the
// tag tells that it was read only in part.
#include "id3/id3v2_tag.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "helpers/id3v2_frame_bytes.h"
#include "id3/error_report.h"

namespace rillwerk {
namespace {

using namespace frametest;
using TIDs = std::vector<std::string>;

constexpr bool kSynchsafe = true;
constexpr bool kPlain = false;

TBuffer Text(const std::string& text) { return TBuffer{0} + Raw(text); }

TBuffer Frame(uint8_t version, const std::string& id, const TBuffer& body) {
  return FrameBytes(id, body, version == 4);
}

TBuffer Tag(uint8_t version, const TBuffer& body, uint8_t flags = 0) {
  return TagHeader(version, uint32_t(body.size()), flags) + body;
}

TBuffer NineFrames(uint8_t version) {
  TBuffer frames;
  for (const char* id : {"TIT2", "TPE1", "TALB", "TRCK", "TCON", "TYER", "TPE2", "TCOM", "TPOS"}) {
    frames = frames + Frame(version, id, Text(std::string("Wert ") + id));
  }
  return frames;
}

const TIDs kNine = {"TIT2", "TPE1", "TALB", "TRCK", "TCON", "TYER", "TPE2", "TCOM", "TPOS"};

TIDs IDsOf(const TID3v2Tag& tag) {
  TIDs ids;
  for (const auto& frame : tag.Frames) ids.push_back(frame->FrameIDString());
  return ids;
}

struct TReadCase {
  const char* what;
  TBuffer bytes;
  TIDs frames;
  std::string whyInPart;  // "" when read whole
};

// One tag object reads them all, so that each read starts afresh.
void ExpectReads(const std::vector<TReadCase>& cases) {
  TID3v2Tag tag;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TMemoryStream stream(c.bytes + Hex("FF FB 90 64"));
    tag.ReadFromStream(stream);
    EXPECT_TRUE(tag.Exists());
    EXPECT_EQ(IDsOf(tag), c.frames);
    EXPECT_EQ(tag.ReadInPart(), !c.whyInPart.empty());
    EXPECT_EQ(tag.WhyReadInPart(), c.whyInPart);
  }
}

// The flag is set and the first frame follows the header; the frame ID
// read as a size does not make the tag vanish. A size that no extended
// header has is taken for a flag without one.
TEST(TagReading, ExtendedHeaderFlagWithoutAnExtendedHeader) {
  const TBuffer v4 = NineFrames(4);
  const TBuffer padding(100, 0);
  const TBuffer title = Frame(4, "TIT2", Text("Titel"));
  const TBuffer artist = Frame(4, "TPE1", Text("Sprecher"));
  ExpectReads({
      {"v4, nine frames", Tag(4, v4 + padding, 0x40), kNine, ""},
      {"v3, nine frames", Tag(3, NineFrames(3), 0x40), kNine, ""},
      {"v3, extended header of 10",
       Tag(3, Hex("00 00 00 0A") + TBuffer(10, 0x11) + title, 0x40),
       {"TIT2"},
       ""},
      {"v4, extended header of 12",
       Tag(4, Hex("00 00 00 0C 01 20 05 08 3A 3B 06 07") + title, 0x40),
       {"TIT2"},
       ""},
      // Not an extended header, nor a frame.
      {"v3, size 8",
       Tag(3, Hex("00 00 00 08") + TBuffer(8, 0x11) + title, 0x40),
       {},
       "28 bytes behind the tag header are neither frames nor padding"},
      {"v4, size 4",
       Tag(4, Hex("00 00 00 04") + title, 0x40),
       {},
       "20 bytes behind the tag header are neither frames nor padding"},
      {"v4, size beyond the tag",
       Tag(4, Hex("00 00 01 00") + TBuffer(100, 0x11) + title, 0x40),
       {},
       "120 bytes behind the tag header are neither frames nor padding"},
      // An extended header larger than one can be, passing over bytes that
      // are not zero: what they held is not read.
      {"v4, extended header of 100 over a frame",
       Tag(4, Hex("00 00 00 64 01 00") + title + TBuffer(100 - 6 - title.size(), 0) + artist, 0x40),
       {"TPE1"},
       "the extended header claims 100 bytes, more than one holds, and they are not all zero"},
  });
}

// Frame sizes coded the other way are read so only when that is plainly
// right; a tag with proper sizes and a cut last frame keeps its frames.
TEST(TagReading, FrameSizesCodedTheOtherWay) {
  const std::string longTitle(127, 'T');  // 128 bytes: 00 00 01 00 synchsafe, 256 plain
  TBuffer picture = Hex("00") + Raw("image/png") + Hex("00 03 00") + TBuffer(300, 0x89);
  picture[118] = 0;  // where a plain walk from the title lands
  const TBuffer artist = Text("Sprecherin");
  auto frames = [&](bool synchsafe, bool pictureLast) {
    const TBuffer title = FrameBytes("TIT2", Text(longTitle), synchsafe);
    const TBuffer apic = FrameBytes("APIC", picture, synchsafe);
    const TBuffer tpe1 = FrameBytes("TPE1", artist, synchsafe);
    return pictureLast ? title + tpe1 + apic : title + apic + tpe1;
  };
  TBuffer cut = frames(kSynchsafe, false);
  const struct {
    const char* what;
    uint8_t version;
    TBuffer body;
    uint32_t declared;  // the tag's size field
    bool pictureLast;
    std::string artist;
    std::string whyInPart;
  } cases[] = {
      {"v4, last frame 3 bytes past the tag", 4, cut, uint32_t(cut.size() - 3), false, "Spreche",
       "frame TPE1 runs past the end of the tag"},
      {"v4, plain sizes", 4, frames(kPlain, false), uint32_t(cut.size()), false, "Sprecherin", ""},
      {"v3, synchsafe sizes", 3, frames(kSynchsafe, false), uint32_t(cut.size()), false,
       "Sprecherin", ""},
      {"v3, synchsafe sizes, picture last and padding", 3,
       frames(kSynchsafe, true) + TBuffer(200, 0), uint32_t(cut.size() + 200), true, "Sprecherin",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TMemoryStream stream(TagHeader(c.version, c.declared) + c.body);
    TID3v2Tag tag;
    tag.ReadFromStream(stream);
    ASSERT_EQ(tag.Frames.size(), 3u);
    EXPECT_EQ(tag.Title(), longTitle);
    EXPECT_EQ(tag.Artist(), c.artist);
    std::string description = "*";
    platform::TMemoryStream got;
    EXPECT_EQ(tag.GetPicture(got, description), "image/png");
    EXPECT_EQ(got.Bytes(), TBuffer(picture.begin() + 13, picture.end()));
    EXPECT_EQ(tag.WhyReadInPart(), c.whyInPart);

    // Written back, every size is as the version says.
    if (!c.whyInPart.empty()) continue;
    platform::TMemoryStream written;
    for (auto& frame : tag.Frames) frame->WriteToStream(written);
    EXPECT_EQ(written.Bytes(), frames(c.version == 4, c.pictureLast));
  }
}

// Bytes behind the frames that are neither frames nor padding may be
// frames the reader cannot see; a frame kept as it is has been read.
TEST(TagReading, WhatIsLeftUnreadIsTold) {
  const TBuffer title = Frame(3, "TIT2", Text("Titel"));
  TBuffer raw = FrameBytes("TPE1", Hex("00 00 00 20 78 9C 01 02"), kPlain);
  raw[9] = 0x80;  // compressed: kept as it is
  TBuffer footer = Tag(4, Frame(4, "TIT2", Text("Titel")) + TBuffer(20, 0), 0x10);
  footer = footer + Raw("3DI") + TBuffer(footer.begin() + 3, footer.begin() + 10);
  ExpectReads({
      {"padding", Tag(3, title + TBuffer(30, 0)), {"TIT2"}, ""},
      {"a zero, then other bytes",
       Tag(3, title + Hex("00 00 00 00 41")),
       {"TIT2"},
       "5 bytes behind frame TIT2 are neither frames nor padding"},
      {"an ID that is none",
       Tag(3, title + Raw("tit2") + TBuffer(10, 0)),
       {"TIT2"},
       "14 bytes behind frame TIT2 are neither frames nor padding"},
      {"a few bytes",
       Tag(3, title + Hex("41 42")),
       {"TIT2"},
       "2 bytes behind frame TIT2 are neither frames nor padding"},
      {"version 2.2",
       Tag(2, Raw("TT2") + Hex("00 00 02 00 41") + Raw("??")),
       {"TT2"},
       "2 bytes behind frame TT2 are neither frames nor padding"},
      {"compressed version 2.2 tag",
       Tag(2, Raw("TT2") + Hex("00 00 02 00 41"), 0x40),
       {},
       "a compressed version 2.2 tag is not read"},
      {"a frame kept as it is", Tag(3, title + raw), {"TIT2", "TPE1"}, ""},
      {"a frame past the end",
       Tag(3, title + Raw("TPE1") + Hex("00 00 01 00 00 00 00 41")),
       {"TIT2", "TPE1"},
       "frame TPE1 runs past the end of the tag"},
      {"a footer behind the padding", footer, {"TIT2"}, ""},
      {"both",
       Tag(4,
           Hex("00 00 00 64 01 00") + Frame(4, "TALB", Text("A")) + TBuffer(82, 0) + Raw("TPE1") +
               Hex("00 00 01 00 00 00 00 41"),
           0x40),
       {"TPE1"},
       "the extended header claims 100 bytes, more than one holds, and they are not all zero; "
       "frame TPE1 runs past the end of the tag"},
  });
}

// Fails every read behind the tag header: as a disk might, or otherwise.
template <typename TFailure>
class TFailingBody : public platform::TMemoryStream {
 public:
  using platform::TMemoryStream::TMemoryStream;
  size_t Read(void* buffer, size_t count) override {
    if (GetPosition() >= 10) throw TFailure("Input/output error");
    return platform::TMemoryStream::Read(buffer, count);
  }
};

TEST(TagReading, AFailedReadIsAReadInPart) {
  const TBuffer bytes = Tag(3, Frame(3, "TIT2", Text("Titel")));
  const std::string why = "the frames could not be read: Input/output error";
  TID3v2Tag tag;
  TFailingBody<platform::EStreamError> failing(bytes);
  EXPECT_EQ(tag.ReadFromStream(failing), MP3ERR_SRead);
  EXPECT_EQ(tag.WhyReadInPart(), why);
  TReportCollector reports;  // the other failure is reported as well
  TFailingBody<std::runtime_error> otherwise(bytes);
  EXPECT_EQ(tag.ReadFromStream(otherwise), ID3ERR_Unclassified);
  EXPECT_EQ(tag.WhyReadInPart(), why);
  EXPECT_EQ(reports.Messages(), std::vector<std::string>{"Input/output error"});
}

}  // namespace
}  // namespace rillwerk

#include "id3/tag_transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/files.h"
#include "helpers/id3v2_frame_bytes.h"
#include "helpers/temp_folder.h"
#include "platform/files.h"

namespace rillwerk {
namespace {

using frametest::Hex;
using frametest::Raw;
using frametest::operator+;
using testhelpers::ReadBytes;
using testhelpers::WriteBytes;

TBuffer Be32(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

TBuffer Synchsafe(uint32_t v) {
  return {uint8_t((v >> 21) & 0x7F), uint8_t((v >> 14) & 0x7F), uint8_t((v >> 7) & 0x7F),
          uint8_t(v & 0x7F)};
}

// A frame of version 3 or 4 with the two flag bytes given.
TBuffer Frame(uint8_t version, const std::string& id, const TBuffer& body, uint8_t status = 0,
              uint8_t format = 0) {
  const TBuffer size =
      version == 4 ? Synchsafe(uint32_t(body.size())) : Be32(uint32_t(body.size()));
  return Raw(id) + size + TBuffer{status, format} + body;
}

TBuffer FrameV2(const std::string& id, const TBuffer& body) {
  const uint32_t n = uint32_t(body.size());
  return Raw(id) + TBuffer{uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)} + body;
}

TBuffer Tag(uint8_t version, const TBuffer& frames, uint8_t flags = 0) {
  return Raw("ID3") + TBuffer{version, 0, flags} + Synchsafe(uint32_t(frames.size())) + frames;
}

// Stands for audio: starts with an MPEG frame sync, holds no tag magic.
const TBuffer kAudio = Hex("FF FB 90 64") + TBuffer(3000, 0x55);
const TBuffer kOtherAudio = Hex("FF F3 48 C4") + TBuffer(1777, 0x33);

TBuffer ID3v1(const std::string& title) {
  TBuffer tag = Raw("TAG" + title);
  tag.resize(128, 0);
  tag[127] = 12;
  return tag;
}

TBuffer Text(const std::string& text) { return TBuffer{0} + Raw(text); }

// A source's tags, the target they make and what is named as not carried.
struct TCarryCase {
  const char* what;
  TBuffer source;
  TBuffer expected;
  std::vector<std::string> notCarried;
};

class TransferTest : public ::testing::Test {
 protected:
  std::string Source(const TBuffer& tags, const TBuffer& v1 = {}) {
    WriteBytes(FSource, tags + kAudio + v1);
    return FSource;
  }
  // The target as an encoder leaves it: its own small tag before the audio.
  std::string Target(const TBuffer& v1 = {}) {
    WriteBytes(FTarget, Tag(4, Frame(4, "TSSE", Text("Lavf60.16.100"))) + kOtherAudio + v1);
    return FTarget;
  }
  TBuffer Transferred(const TBuffer& tags, const TBuffer& v1 = {}) {
    const TTransferResult result = TransferTags(Source(tags, v1), Target());
    EXPECT_EQ(result.written, MP3ERR_None);
    EXPECT_TRUE(result.notCarried.empty());
    return ReadBytes(FTarget);
  }
  void ExpectCarried(const std::vector<TCarryCase>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      WriteBytes(FSource, c.source + kAudio);
      const TTransferResult result = TransferTags(FSource, Target());
      EXPECT_EQ(result.written, MP3ERR_None);
      EXPECT_EQ(result.notCarried, c.notCarried);
      EXPECT_EQ(ReadBytes(FTarget), c.expected);
      // Told again without a target, for a copy made earlier.
      const TTransferResult checked = CheckTransfer(FSource);
      EXPECT_EQ(checked.written, MP3ERR_None);
      EXPECT_EQ(checked.notCarried, result.notCarried);
      EXPECT_EQ(checked.messages, result.messages);
    }
  }

  testhelpers::TTempFolder FFolder{"tagtransfer"};
  std::string FSource = FFolder.File("quelle.mp3");
  std::string FTarget = FFolder.File("ziel.mp3");
};

TEST_F(TransferTest, TagReplacesTheEncodersAndKeepsItsVersionFramesAndFlags) {
  // Flags: tag alter preservation off (status 0x40 in version 4), a
  // compressed frame (format 0x08 with data length) whose body is kept raw.
  const TBuffer frames = Frame(4, "TIT2", Text("Titel")) + Frame(4, "TPE2", Text("Band"), 0x40) +
                         Frame(4, "ZZZZ", Hex("00 00 00 05 78 9C 01 02 03"), 0x00, 0x09) +
                         Frame(4, "TDRL", Text("2021-05-06"));
  const TBuffer source = Tag(4, frames);
  EXPECT_EQ(Transferred(source), source + kOtherAudio);
}

TEST_F(TransferTest, EveryVersionIsWrittenAsRead) {
  for (const TBuffer& source :
       {Tag(2, FrameV2("TT2", Text("Alt")) + FrameV2("COM", Hex("00") + Raw("deu") + Text("x"))),
        Tag(3, Frame(3, "TIT2", Text("Drei")) + Frame(3, "PRIV", Raw("owner") + Hex("00 01 02"))),
        Tag(4, Frame(4, "TIT2", Text("Vier")))}) {
    EXPECT_EQ(Transferred(source), source + kOtherAudio) << int(source[3]);
  }
}

TEST_F(TransferTest, TagUnsynchronisationIsKept) {
  // Version 3: frame sizes count the plain bytes, the whole tag is
  // unsynchronised; FF E0 must come out as FF 00 E0 again.
  const TBuffer plain = Frame(3, "PRIV", Raw("o") + Hex("00 FF E0 01"));
  TBuffer unsynced = plain;
  unsynced.insert(unsynced.end() - 2, 0x00);
  const TBuffer source =
      Raw("ID3") + TBuffer{3, 0, 0x80} + Synchsafe(uint32_t(unsynced.size())) + unsynced;
  EXPECT_EQ(Transferred(source), source + kOtherAudio);
}

struct TDropCase {
  const char* name;
  uint8_t version;
  TBuffer frame;
  bool dropped;
};

// A gapless note's text: encoder delay, padding, sample count, ...
const TBuffer kSmpb = Hex("00") + Raw(" 00000000 00000210 000003C0 000000000021B400");

TBuffer Utf16(const std::string& ascii) {
  TBuffer bytes;
  for (char c : ascii) bytes.insert(bytes.end(), {uint8_t(c), 0});
  return bytes;
}

TEST_F(TransferTest, FramesThatCountInTheOldAudioAreDropped) {
  const TBuffer ms = Hex("02");
  const TBuffer frames = Hex("01");
  const TBuffer sylt = Hex("00") + Raw("deu");
  const std::vector<TDropCase> cases = {
      {"MLLT", 3, Frame(3, "MLLT", Hex("00 01 00 00 00 00 00 00 00 00 08 08")), true},
      {"SEEK", 4, Frame(4, "SEEK", Hex("00 00 10 00")), true},
      {"ASPI", 4, Frame(4, "ASPI", Hex("00 00 00 00 00 00 10 00 00 02 08")), true},
      {"AENC", 3, Frame(3, "AENC", Raw("o") + Hex("00 00 01 00 02")), true},
      {"TSIZ", 3, Frame(3, "TSIZ", Text("12345")), true},
      {"RBUF with offset", 3, Frame(3, "RBUF", Hex("00 10 00 01 00 00 20 00")), true},
      {"RBUF without", 3, Frame(3, "RBUF", Hex("00 10 00 00")), false},
      {"ETCO frames", 3, Frame(3, "ETCO", frames + Hex("03 00 00 00 10")), true},
      {"ETCO ms", 3, Frame(3, "ETCO", ms + Hex("03 00 00 00 10")), false},
      {"SYTC frames", 4, Frame(4, "SYTC", frames + Hex("78 00 00 00 00")), true},
      {"SYTC ms", 4, Frame(4, "SYTC", ms + Hex("78 00 00 00 00")), false},
      {"POSS frames", 4, Frame(4, "POSS", frames + Hex("00 00 01 00")), true},
      {"POSS ms", 4, Frame(4, "POSS", ms + Hex("00 00 01 00")), false},
      {"SYLT frames", 3, Frame(3, "SYLT", sylt + frames + Hex("01 00 61 00 00 00 00 10")), true},
      {"SYLT ms", 3, Frame(3, "SYLT", sylt + ms + Hex("01 00 61 00 00 00 00 10")), false},
      {"SYLT compressed", 3, Frame(3, "SYLT", Hex("00 00 00 20 78 9C 01"), 0, 0x80), true},
      {"ETCO cut short", 3, Frame(3, "ETCO", {}), true},
      {"TLEN", 3, Frame(3, "TLEN", Text("2000")), false},
      {"v2 MLL", 2, FrameV2("MLL", Hex("00 01 00 00 00 00 00 00 00 00 08 08")), true},
      {"v2 ETC frames", 2, FrameV2("ETC", frames + Hex("03 00 00 00 10")), true},
      {"v2 ETC ms", 2, FrameV2("ETC", ms + Hex("03 00 00 00 10")), false},
      {"v2 SLT frames", 2, FrameV2("SLT", sylt + frames + Hex("01 00")), true},
      {"v2 TSI", 2, FrameV2("TSI", Text("1")), true},
      // The iTunes gapless note counts the old encoding's samples, as a
      // comment or a user text; other comments and user texts stay.
      {"COMM iTunSMPB", 3, Frame(3, "COMM", Hex("00") + Raw("eng") + Raw("iTunSMPB") + kSmpb),
       true},
      {"COMM iTunSMPB UTF-16", 3,
       Frame(3, "COMM",
             Hex("01") + Raw("eng") + Hex("FF FE") + Utf16("iTunSMPB") + Hex("00 00") +
                 Hex("FF FE") + Utf16(" 00000000")),
       true},
      {"COMM iTunSMPB UTF-8", 4, Frame(4, "COMM", Hex("03") + Raw("eng") + Raw("iTunSMPB") + kSmpb),
       true},
      {"v2 COM iTunSMPB", 2, FrameV2("COM", Hex("00") + Raw("eng") + Raw("iTunSMPB") + kSmpb),
       true},
      {"COMM iTunNORM", 3, Frame(3, "COMM", Hex("00") + Raw("eng") + Raw("iTunNORM") + kSmpb),
       false},
      {"COMM plain", 3, Frame(3, "COMM", Hex("00") + Raw("deu") + Hex("00") + Raw("Gelesen")),
       false},
      {"COMM text iTunSMPB", 3,
       Frame(3, "COMM", Hex("00") + Raw("eng") + Text("") + Raw("iTunSMPB")), false},
      {"COMM compressed", 3, Frame(3, "COMM", Hex("00 00 00 20 78 9C 01"), 0, 0x80), false},
      {"TXXX iTunSMPB", 3, Frame(3, "TXXX", Text("iTunSMPB") + kSmpb), true},
      {"v2 TXX iTunSMPB", 2, FrameV2("TXX", Text("iTunSMPB") + kSmpb), true},
      {"TXXX other", 4, Frame(4, "TXXX", Text("iTunNORM") + kSmpb), false},
      {"PRIV iTunSMPB", 3, Frame(3, "PRIV", Raw("iTunSMPB") + kSmpb), false},
  };
  for (const TDropCase& c : cases) {
    const TBuffer title =
        c.version == 2 ? FrameV2("TT2", Text("T")) : Frame(c.version, "TIT2", Text("T"));
    const TBuffer expected = Tag(c.version, c.dropped ? title : title + c.frame) + kOtherAudio;
    EXPECT_EQ(Transferred(Tag(c.version, title + c.frame)), expected) << c.name;
  }
}

TEST_F(TransferTest, ChaptersKeepTheirTimesAndLoseTheirByteOffsets) {
  const TBuffer times = Be32(0) + Be32(1500);
  const TBuffer sub = Frame(4, "TIT2", Text("Kapitel 1"));
  const TBuffer withOffsets =
      Frame(4, "CHAP", Raw("ch0") + Hex("00") + times + Be32(417) + Be32(9000) + sub);
  const TBuffer unused =
      Frame(4, "CHAP", Raw("ch0") + Hex("00") + times + Hex("FFFFFFFF FFFFFFFF") + sub);
  const TBuffer toc = Frame(4, "CTOC", Raw("toc") + Hex("00 03 01") + Raw("ch0") + Hex("00"));
  EXPECT_EQ(Transferred(Tag(4, withOffsets + toc)), Tag(4, unused + toc) + kOtherAudio);
}

TEST_F(TransferTest, ID3v1IsCarriedAsItIsOrRemoved) {
  const TBuffer v1 = ID3v1("Titel mit \xE4");
  const TBuffer v2 = Tag(3, Frame(3, "TIT2", Text("T")));
  EXPECT_EQ(Transferred(v2, v1), v2 + kOtherAudio + v1);

  // ID3v1 only; the encoder's ID3v2 tag and an ID3v1 tag of its own go.
  WriteBytes(FSource, kAudio + v1);
  Target(ID3v1("vom Encoder"));
  EXPECT_EQ(TransferTags(FSource, FTarget).written, MP3ERR_None);
  EXPECT_EQ(ReadBytes(FTarget), kOtherAudio + v1);
}

TEST_F(TransferTest, NoTagGivesNoTag) {
  EXPECT_EQ(Transferred({}), kOtherAudio);
  // A tag of nothing but dropped frames: no tag either, not one with a made-up title.
  EXPECT_EQ(Transferred(Tag(3, Frame(3, "MLLT", Hex("00 01 00 00 00 00 00 00 00 00 08 08")))),
            kOtherAudio);
}

// The mark ends the tag in the version of the source's tag, in place of the
// owner's own frames there and beside those of others; a source without a
// tag, or with nothing carried, gets a tag of the mark alone.
TEST_F(TransferTest, AMarkEndsTheTagInPlaceOfTheOwnersFramesOfTheSource) {
  const TCopyMark mark{"owner", Raw("neu")};
  const TBuffer privat = Raw("owner") + Hex("00") + Raw("neu");
  const TBuffer alt = Raw("owner") + Hex("00") + Raw("alte Herkunft");
  const TBuffer fremd = Raw("jemand") + Hex("00 01 02");
  const TBuffer dropped = Frame(3, "MLLT", Hex("00 01 00 00 00 00 00 00 00 00 08 08"));
  const struct {
    const char* what;
    TBuffer source;
    TBuffer copy;
  } cases[] = {
      {"version 3", Tag(3, Frame(3, "TIT2", Text("T"))),
       Tag(3, Frame(3, "TIT2", Text("T")) + Frame(3, "PRIV", privat))},
      {"version 4", Tag(4, Frame(4, "TIT2", Text("T"))),
       Tag(4, Frame(4, "TIT2", Text("T")) + Frame(4, "PRIV", privat))},
      {"version 2", Tag(2, FrameV2("TT2", Text("T"))),
       Tag(2, FrameV2("TT2", Text("T")) + FrameV2("PRV", privat))},
      // A unique file identifier is laid out as a private frame is.
      {"the owner's and another's",
       Tag(3, Frame(3, "PRIV", alt) + Frame(3, "PRIV", fremd) + Frame(3, "UFID", alt) +
                  Frame(3, "PRIV", alt)),
       Tag(3, Frame(3, "PRIV", fremd) + Frame(3, "UFID", alt) + Frame(3, "PRIV", privat))},
      {"no tag", {}, Tag(3, Frame(3, "PRIV", privat))},
      {"nothing carried", Tag(3, dropped), Tag(3, Frame(3, "PRIV", privat))},
  };
  const TBuffer v1 = ID3v1("Titel");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TTransferResult result = TransferTags(Source(c.source, v1), Target(), &mark);
    EXPECT_EQ(result.written, MP3ERR_None);
    EXPECT_EQ(ReadBytes(FTarget), c.copy + kOtherAudio + v1);
  }
}

// A source tag is carried as far as it can be read (a frame cut short by
// the end of its tag with the bytes there are); what cannot be read whole
// is named, and the copy is written all the same.
TEST_F(TransferTest, UnreadablePartsAreLeftOutAndNamed) {
  const TBuffer title = Frame(3, "TIT2", Text("Titel"));
  const TBuffer album = Frame(3, "TALB", Text("Album"));
  // TPE1 claims 200 bytes where the tag holds 6.
  const TBuffer pastTheEnd = Raw("TPE1") + Be32(200) + Hex("00 00") + Text("Band!");
  ExpectCarried({
      {"frame past the end of its tag",
       Tag(3, title + album + pastTheEnd),
       Tag(3, title + album + Frame(3, "TPE1", Text("Band!"))) + kOtherAudio,
       {"TPE1"}},
      {"compressed version 2 tag", Tag(2, FrameV2("TT2", Text("x")), 0x40), kOtherAudio, {"ID3v2"}},
      {"unknown version",
       Raw("ID3") + Hex("05 00 00") + Synchsafe(uint32_t(title.size())) + title,
       kOtherAudio,
       {"ID3v2"}},
      {"tag claiming more than the file has",
       Raw("ID3") + Hex("03 00 00") + Synchsafe(1 << 20) + title,
       kOtherAudio,
       {"ID3v2"}},
  });
  WriteBytes(FSource, Tag(3, title + album) + kAudio);
  EXPECT_TRUE(CheckTransfer(FSource).notCarried.empty());
}

// Version 2.4 frames with plain sizes: TPE1 and the whole picture arrive,
// written back with synchsafe sizes.
TEST_F(TransferTest, PlainSizedVersion4FramesAreReadWhole) {
  const TBuffer picture = Hex("00") + Raw("image/png") + Hex("00 03 00") + TBuffer(290, 0x89);
  auto plain = [](const std::string& id, const TBuffer& body) {
    return Raw(id) + Be32(uint32_t(body.size())) + Hex("00 00") + body;
  };
  const TBuffer source =
      Tag(4, plain("TIT2", Text("Titel")) + plain("APIC", picture) + plain("TPE1", Text("Band")));
  const TBuffer expected = Tag(4, Frame(4, "TIT2", Text("Titel")) + Frame(4, "APIC", picture) +
                                      Frame(4, "TPE1", Text("Band")));
  EXPECT_EQ(Transferred(source), expected + kOtherAudio);
  // Proper synchsafe sizes stay the reading, also where the plain one would differ.
  EXPECT_EQ(Transferred(expected), expected + kOtherAudio);
}

// Tags real taggers got wrong: an extended header flag without one, a last
// frame 3 bytes past the tag whose plain reading would take over, synchsafe
// sizes in version 3. Each is carried whole, or what is not is named.
TEST_F(TransferTest, OddTagsAreCarriedWholeOrNamed) {
  TBuffer nine;
  for (const char* id : {"TIT2", "TPE1", "TALB", "TRCK", "TCON", "TDRC", "TPE2", "TCOM", "TPOS"})
    nine = nine + Frame(4, id, Text(std::string("Wert ") + id));
  const TBuffer title = Text(std::string(127, 'T'));  // 00 00 01 00 synchsafe, 256 plain
  TBuffer picture = Hex("00") + Raw("image/png") + Hex("00 03 00") + TBuffer(300, 0x89);
  picture[118] = 0;  // where the plain walk from the title lands
  const TBuffer artist = Text("Sprecherin");
  const TBuffer cutArtist(artist.begin(), artist.end() - 3);
  auto v3 = [](const std::string& id, const TBuffer& body) {
    return Raw(id) + Synchsafe(uint32_t(body.size())) + Hex("00 00") + body;
  };
  const TBuffer item4 =
      Frame(4, "TIT2", title) + Frame(4, "APIC", picture) + Frame(4, "TPE1", artist);
  ExpectCarried({
      {"extended header flag without one", Tag(4, nine, 0x40), Tag(4, nine) + kOtherAudio, {}},
      // TPE1 keeps the bytes the tag holds of it.
      {"last frame past the tag",
       Raw("ID3") + Hex("04 00 00") + Synchsafe(uint32_t(item4.size() - 3)) + item4,
       Tag(4, Frame(4, "TIT2", title) + Frame(4, "APIC", picture) + Frame(4, "TPE1", cutArtist)) +
           kOtherAudio,
       {"TPE1"}},
      {"version 3 with synchsafe sizes",
       Tag(3, v3("TIT2", title) + v3("APIC", picture) + v3("TPE1", artist)),
       Tag(3, Frame(3, "TIT2", title) + Frame(3, "APIC", picture) + Frame(3, "TPE1", artist)) +
           kOtherAudio,
       {}},
  });
}

// Bytes behind the frames that are neither frames nor padding: the frames
// before them are carried, and the rest is named with where it lies.
TEST_F(TransferTest, BytesThatAreNoFramesAreNamed) {
  const TBuffer title = Frame(3, "TIT2", Text("Titel"));
  const TBuffer junk = Hex("00 00 00 00") + Raw("alte Reste");
  const TBuffer album = Frame(3, "TALB", Text("Album"));
  const struct {
    const char* what;
    TBuffer source;
  } cases[] = {
      {"first tag", Tag(3, title + junk)},
      {"second tag", Tag(3, title) + Tag(3, album + junk)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(FSource, c.source + kAudio);
    const TTransferResult result = TransferTags(FSource, Target());
    EXPECT_EQ(result.written, MP3ERR_None);
    EXPECT_EQ(result.notCarried, std::vector<std::string>{"ID3v2"});
    TID3v2Tag copy;
    ASSERT_EQ(copy.ReadFromFile(FTarget), MP3ERR_None);
    ASSERT_EQ(copy.Frames.size(), 1u);
    EXPECT_EQ(copy.Title(), "Titel");
    const TBuffer target = ReadBytes(FTarget);
    EXPECT_EQ(TBuffer(target.end() - static_cast<long>(kOtherAudio.size()), target.end()),
              kOtherAudio);
  }
  WriteBytes(FSource, Tag(3, title + junk) + kAudio);
  EXPECT_EQ(TransferTags(FSource, Target()).messages,
            std::vector<std::string>{"14 bytes behind frame TIT2 are neither frames nor padding"});
}

// A second tag right behind the first (a tagger that put a new tag in front
// of the old one): what the first lacks is carried from it, what the first
// has stays the first's. One of another version is named, not mixed in.
TEST_F(TransferTest, SecondTagAddsWhatTheFirstLacks) {
  const TBuffer first = Frame(3, "TIT2", Text("Erster")) + Frame(3, "TPE1", Text("Sprecher"));
  const TBuffer album = Frame(3, "TALB", Text("Album2"));
  const TBuffer second = Tag(3, Frame(3, "TIT2", Text("Zweiter")) + album);
  EXPECT_EQ(Transferred(Tag(3, first) + second), Tag(3, first + album) + kOtherAudio);

  WriteBytes(FSource, Tag(3, first) + Tag(4, Frame(4, "TALB", Text("Album4"))) + kAudio);
  const TTransferResult result = TransferTags(FSource, Target());
  EXPECT_EQ(result.written, MP3ERR_None);
  EXPECT_EQ(result.notCarried, std::vector<std::string>{"ID3v2"});
  EXPECT_EQ(ReadBytes(FTarget), Tag(3, first) + kOtherAudio);
}

// A copy that cannot be written fails, and the reason stays with the
// result: nothing is shown on standard error.
TEST_F(TransferTest, WriteFailureIsToldToTheCallerOnly) {
  if (!platform::FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Source(Tag(3, Frame(3, "TIT2", Text("Titel"))));
  ::testing::internal::CaptureStderr();
  const TTransferResult result = TransferTags(FSource, "/dev/full");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(result.written, MP3ERR_None);
  ASSERT_FALSE(result.messages.empty());
  EXPECT_NE(result.messages[0].find("No space left on device"), std::string::npos)
      << result.messages[0];
  EXPECT_EQ(TransferTags(FSource, FFolder.File("fehlt.mp3")).written, MP3ERR_NoFile);
}

}  // namespace
}  // namespace rillwerk

/*
 * Tests a single frame from its creation through reading, changing and writing to its
 * classification. Input is mostly given as literal header and body bytes, and output is compared
 * byte for byte, so the differences between versions 2, 3 and 4 stand in the tables. ReadFrame
 * parses a whole frame including its ID, WithBody starts from a body alone, and Written and
 * WrittenUnsynced give the two forms of output. Many tests loop over a table of cases, and a new
 * case is usually one more row.
 */
#include "id3/id3v2_frame.h"

#include <gtest/gtest.h>

#include <cstring>

#include "helpers/id3v2_frame_bytes.h"

namespace rillwerk {
namespace {

using namespace frametest;

// ---- Creating ----

TEST(ID3v2Frame, CreateReplacesIDsThatDoNotFitTheVersion) {
  // An ID that does not fit gives way to XXX in version 2 and XXXX in versions 3 and 4. Length is
  // not the sole criterion: lower-case "tit2" has four characters and is replaced as well.
  const struct {
    const char* id;
    uint8_t version;
    const char* expected;
    size_t headerLength;
  } cases[] = {
      {"TIT2", 2, "XXX", 6},   {"tit2", 3, "XXXX", 10}, {"TT2", 2, "TT2", 6},
      {"TIT2", 4, "TIT2", 10}, {"TT2", 3, "XXXX", 10},  {"", 4, "XXXX", 10},
  };
  for (const auto& c : cases) {
    TID3v2Frame frame(c.id, c.version);
    EXPECT_EQ(frame.FrameIDString(), c.expected);
    const TBuffer written = Written(frame);
    // With no data, the output is the header alone: 3 + 3 bytes in version 2, and 4 + 4 + 2 with
    // the flag bytes in versions 3 and 4.
    ASSERT_EQ(written.size(), c.headerLength) << c.id;
    EXPECT_EQ(TBuffer(written.begin(), written.begin() + strlen(c.expected)), Raw(c.expected));
    EXPECT_EQ(frame.DataSize(), 0);
    EXPECT_EQ(frame.Version(), c.version);
  }
}

// ---- Flags ----

struct FlagCase {
  uint8_t version;
  // The first of the two flag bytes; `format` is the second.
  uint8_t status;
  uint8_t format;
  // tag alter, file alter, read only, compression, encryption, grouping,
  // unsync, data length, unknown status, unknown format
  bool expected[10];
};

// Most rows set one bit and expect one answer to change from the row with no bits. The two
// preservation getters start out true and turn false when their bit is set. The same bit can
// differ in meaning between versions: status 0x40 clears file preservation in version 3 but tag
// preservation in version 4. A bit without a meaning in its version is reported as unknown.
TEST(ID3v2Frame, FlagsFollowTheMaskTableOfEachVersion) {
  const FlagCase cases[] = {
      {3, 0x00, 0x00, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {3, 0x80, 0x00, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {3, 0x40, 0x00, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {3, 0x20, 0x00, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
      {3, 0x01, 0x00, {1, 1, 0, 0, 0, 0, 0, 0, 1, 0}},
      {3, 0x00, 0x80, {1, 1, 0, 1, 0, 0, 0, 0, 0, 0}},
      {3, 0x00, 0x40, {1, 1, 0, 0, 1, 0, 0, 0, 0, 0}},
      {3, 0x00, 0x20, {1, 1, 0, 0, 0, 1, 0, 0, 0, 0}},
      {3, 0x00, 0x03, {1, 1, 0, 0, 0, 0, 0, 0, 0, 1}},  // v4 unsync/DLI bits mean nothing here
      {4, 0x40, 0x00, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {4, 0x20, 0x00, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {4, 0x10, 0x00, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
      {4, 0x80, 0x00, {1, 1, 0, 0, 0, 0, 0, 0, 1, 0}},
      {4, 0x00, 0x40, {1, 1, 0, 0, 0, 1, 0, 0, 0, 0}},
      {4, 0x00, 0x08, {1, 1, 0, 1, 0, 0, 0, 0, 0, 0}},
      {4, 0x00, 0x04, {1, 1, 0, 0, 1, 0, 0, 0, 0, 0}},
      {4, 0x00, 0x02, {1, 1, 0, 0, 0, 0, 1, 0, 0, 0}},
      {4, 0x00, 0x01, {1, 1, 0, 0, 0, 0, 0, 1, 0, 0}},
      {4, 0x00, 0x80, {1, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
      {4, 0x00, 0x20, {1, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const FlagCase& c : cases) {
    // A body long enough for any group byte and data length indicator.
    const TBuffer bytes = Raw("TXXX") + Hex("00 00 00 08") + TBuffer{c.status, c.format} +
                          Hex("00 00 00 00 00 00 00 00");
    const TID3v2Frame f = ReadFrame(c.version, bytes);
    // clang-format off
    const bool got[10] = {f.FlagTagAlterPreservation(), f.FlagFileAlterPreservation(),
                          f.FlagReadOnly(),             f.FlagCompression(),
                          f.FlagEncryption(),           f.FlagGroupingIndentity(),
                          f.FlagUnsynchronisation(),    f.FlagDataLengthIndicator(),
                          f.FlagUnknownStatus(),        f.FlagUnknownEncoding()};
    // clang-format on
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(got[i], c.expected[i]) << "v" << int{c.version} << " status " << int{c.status}
                                       << " format " << int{c.format} << " flag " << i;
  }
}

// A version 2 header ends after its three size bytes and has nowhere to keep a flag. Setting one
// is therefore ignored, the getters keep their defaults, and the frame is written back unchanged.
TEST(ID3v2Frame, Version2FramesHaveNoFlags) {
  TID3v2Frame frame = ReadFrame(2, Raw("TT2") + Hex("00 00 02 00 41"));
  frame.SetFlagGroupingIndentity(true);
  EXPECT_TRUE(frame.FlagTagAlterPreservation());
  EXPECT_TRUE(frame.FlagFileAlterPreservation());
  EXPECT_FALSE(frame.FlagGroupingIndentity());
  EXPECT_FALSE(frame.FlagReadOnly());
  EXPECT_EQ(Written(frame), Raw("TT2") + Hex("00 00 02 00 41"));
}

// The group byte counts towards the frame's size: two body bytes give size 3 with the flag on, and
// size 2 again once it is off.
TEST(ID3v2Frame, SettingTheGroupingFlagPutsTheGroupByteInFront) {
  for (uint8_t version : {3, 4}) {
    TID3v2Frame frame = WithBody("TIT2", version, Hex("00 41"));
    // The ID may be set before the flag; the flag decides whether it is written.
    frame.SetGroupID(0x99);
    frame.SetFlagGroupingIndentity(true);
    // The grouping bit sits at a different place in the format byte of each version.
    const uint8_t groupBit = version == 3 ? 0x20 : 0x40;
    EXPECT_EQ(Written(frame),
              Raw("TIT2") + Hex("00 00 00 03 00") + TBuffer{groupBit} + Hex("99 00 41"));
    frame.SetFlagGroupingIndentity(false);
    EXPECT_EQ(Written(frame), Raw("TIT2") + Hex("00 00 00 02 00 00 00 41"));
  }
}

// ---- Reading and writing back ----

struct RoundTrip {
  const char* name;
  uint8_t version;
  // The complete frame as it stands in a tag, from its ID on.
  TBuffer input;
  TBuffer body;      // what GetData yields
  TBuffer plain;     // WriteToStream
  TBuffer unsynced;  // WriteUnsyncedToStream (version 4 only; empty = not checked)
};

// In version 4 the input may carry extras that are not part of the body. The dropped indicator
// shows it: size 0E is 14, four indicator bytes and ten of body, and 0A is written with the flag
// gone. Unsynchronisation is undone over the group byte and indicator too: in the combined case FF
// 00 00 00 00 03 loses a 00 to give group FF and length 00 00 00 03. A size byte of 81 counts as
// 129 and goes out as 01 01, which is 128 + 1.
TEST(ID3v2Frame, ReadAndWriteBackByteForByte) {
  // clang-format off
  const RoundTrip cases[] = {
      {"v2 plain", 2, Raw("TT2") + Hex("00 00 03 00 41 42"), Hex("00 41 42"),
       Raw("TT2") + Hex("00 00 03 00 41 42"), {}},
      {"v3 plain", 3, Raw("TIT2") + Hex("00 00 00 03 80 00 00 41 42"), Hex("00 41 42"),
       Raw("TIT2") + Hex("00 00 00 03 80 00 00 41 42"), {}},
      {"v3 grouping", 3, Raw("TIT2") + Hex("00 00 00 04 00 20 07 00 41 42"), Hex("00 41 42"),
       Raw("TIT2") + Hex("00 00 00 04 00 20 07 00 41 42"), {}},
      {"v3 compression kept as read", 3,
       Raw("TIT2") + Hex("00 00 00 06 00 80 00 00 00 10 78 9C"), Hex("00 00 00 10 78 9C"),
       Raw("TIT2") + Hex("00 00 00 06 00 80 00 00 00 10 78 9C"), {}},
      {"v3 compression with grouping keeps the group byte in the body", 3,
       Raw("TIT2") + Hex("00 00 00 07 00 A0 05 00 00 00 10 78 9C"), Hex("05 00 00 00 10 78 9C"),
       Raw("TIT2") + Hex("00 00 00 07 00 A0 05 00 00 00 10 78 9C"), {}},
      {"v3 undefined format bit", 3, Raw("TIT2") + Hex("00 00 00 02 00 01 00 41"), Hex("00 41"),
       Raw("TIT2") + Hex("00 00 00 02 00 01 00 41"), {}},
      {"v4 data length indicator dropped", 4,
       Raw("TIT2") + Hex("00 00 00 0E 00 01 00 00 00 0A") + Hex("00") + Raw("abcdefghi"), Hex("00") + Raw("abcdefghi"),
       Raw("TIT2") + Hex("00 00 00 0A 00 00") + Hex("00") + Raw("abcdefghi"),
       Raw("TIT2") + Hex("00 00 00 0A 00 00") + Hex("00") + Raw("abcdefghi")},
      {"v4 unsynchronised", 4, Raw("TIT2") + Hex("00 00 00 05 00 02 01 FF 00 E0 41"),
       Hex("01 FF E0 41"), Raw("TIT2") + Hex("00 00 00 04 00 00 01 FF E0 41"),
       Raw("TIT2") + Hex("00 00 00 05 00 02 01 FF 00 E0 41")},
      {"v4 unsynchronised body ending in FF", 4, Raw("TIT2") + Hex("00 00 00 03 00 02 00 41 FF"),
       Hex("00 41 FF"), Raw("TIT2") + Hex("00 00 00 03 00 00 00 41 FF"),
       Raw("TIT2") + Hex("00 00 00 04 00 02 00 41 FF 00")},
      {"v4 unsync flag without anything to undo", 4, Raw("TIT2") + Hex("00 00 00 02 00 02 00 41"),
       Hex("00 41"), Raw("TIT2") + Hex("00 00 00 02 00 00 00 41"),
       Raw("TIT2") + Hex("00 00 00 02 00 00 00 41")},
      {"v4 grouping, indicator and unsync together", 4,
       Raw("TIT2") + Hex("00 00 00 0B 00 43 FF 00 00 00 00 03 00 41 FF 00 00"),
       Hex("00 41 FF 00"), Raw("TIT2") + Hex("00 00 00 05 00 40 FF 00 41 FF 00"),
       Raw("TIT2") + Hex("00 00 00 07 00 42 FF 00 00 41 FF 00 00")},
      {"v4 compressed and unsynchronised keeps the resynchronised body", 4,
       Raw("TIT2") + Hex("00 00 00 06 00 0A 78 FF 00 E1 9C 00"), Hex("78 FF E1 9C 00"),
       Raw("TIT2") + Hex("00 00 00 05 00 08 78 FF E1 9C 00"),
       Raw("TIT2") + Hex("00 00 00 06 00 0A 78 FF 00 E1 9C 00")},
      {"v4 size with bit 7 set is weighted as it stands", 4,
       Raw("TIT2") + Hex("00 00 00 81 00 00") + TBuffer(129, 0x41), TBuffer(129, 0x41),
       Raw("TIT2") + Hex("00 00 01 01 00 00") + TBuffer(129, 0x41), {}},
      {"grouping flag on an empty body is carried through", 3,
       Raw("TIT2") + Hex("00 00 00 00 00 20"), {}, Raw("TIT2") + Hex("00 00 00 00 00 20"), {}},
      {"data length indicator longer than the frame is carried through", 4,
       Raw("TIT2") + Hex("00 00 00 03 00 01 00 00 05"), Hex("00 00 05"),
       Raw("TIT2") + Hex("00 00 00 03 00 01 00 00 05"), {}},
  };
  // clang-format on
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    TID3v2Frame frame = ReadFrame(c.version, c.input);
    // The body is what remains once a readable group byte, indicator and unsynchronisation are
    // taken off; compressed bodies keep their extra fields.
    EXPECT_EQ(Body(frame), c.body);
    EXPECT_EQ(frame.DataSize(), static_cast<int32_t>(c.body.size()));
    EXPECT_EQ(Written(frame), c.plain);
    // An empty expectation skips the unsynchronised form, as for the rows of version 3.
    if (!c.unsynced.empty()) {
      // Read afresh, so that this write starts from the input and not from a frame that has
      // already been written once.
      TID3v2Frame again = ReadFrame(c.version, c.input);
      EXPECT_EQ(WrittenUnsynced(again), c.unsynced);
    }
  }
}

// The body holds FF E0 and ends in FF, both of which gain a 00 when a version 4 frame is written
// unsynchronised. Versions 2 and 3 have no frame flag to announce that, so the output must equal
// the plain one.
TEST(ID3v2Frame, FramesWithoutAnUnsyncFlagAreNeverWrittenUnsynchronised) {
  for (uint8_t version : {2, 3}) {
    TID3v2Frame frame = WithBody(version == 2 ? "TT2" : "TIT2", version, Hex("01 FF E0 41 FF"));
    const TBuffer plain = Written(frame);
    EXPECT_EQ(WrittenUnsynced(frame), plain);
  }
}

TEST(ID3v2Frame, GroupByteAndDataLengthIndicatorAreRead) {
  // Size 4 is the group byte 07 and three bytes of body: the encoding byte 00 and "AB".
  TID3v2Frame grouped = ReadFrame(3, Raw("TIT2") + Hex("00 00 00 04 00 20 07 00 41 42"));
  EXPECT_EQ(grouped.GroupID(), 7);
  EXPECT_EQ(grouped.GetText(), "AB");

  // The format byte 41 combines grouping (40) and the indicator (01). Size 8 is one group byte,
  // four indicator bytes and three of body, in that order.
  TID3v2Frame both = ReadFrame(4, Raw("TIT2") + Hex("00 00 00 08 00 41 09 00 00 00 03 00 41 42"));
  EXPECT_EQ(both.GroupID(), 9);
  EXPECT_EQ(both.GetText(), "AB");
  // The flag can still be asked after reading, although writing such a frame drops the indicator.
  EXPECT_TRUE(both.FlagDataLengthIndicator());
}

// A compressed body is kept whole, so the group byte has to be found inside it. Version 4 has it
// first. Version 3 puts it behind the four-byte size, at index 4, and with encryption also behind
// the method byte, at index 5. When the body is too short to reach it, the group reads as 0.
TEST(ID3v2Frame, GroupOfAFrameKeptAsItIs) {
  const struct {
    uint8_t version;
    TBuffer bytes;
    uint8_t group;
  } cases[] = {
      {4, Raw("TIT2") + Hex("00 00 00 03 00 48 07 78 9C"), 0x07},              // group byte first
      {3, Raw("TIT2") + Hex("00 00 00 06 00 A0 00 00 00 10 07 78"), 0x07},     // behind the size
      {3, Raw("TIT2") + Hex("00 00 00 07 00 E0 00 00 00 10 81 07 78"), 0x07},  // and the method
      {3, Raw("TIT2") + Hex("00 00 00 03 00 A0 00 00 10"), 0x00},  // too short to hold it
  };
  for (const auto& c : cases) {
    TID3v2Frame frame = ReadFrame(c.version, c.bytes);
    EXPECT_EQ(frame.GroupID(), c.group);
    // Looking up the group must not take its byte out of the body.
    EXPECT_EQ(Written(frame), c.bytes);
  }
}

TEST(ID3v2Frame, UnsynchronisedFrameIsReadInFullFromTheStream) {
  // The resynchronised body is shorter; the stream must still move past the raw bytes.
  platform::TMemoryStream stream(Raw("TIT2") + Hex("00 00 00 05 00 02 01 FF 00 E0 41") +
                                 Raw("NEXT"));
  std::string id(4, '\0');
  // The ID is consumed first, as ReadFromStream expects the stream to stand at the size field.
  stream.Read(id.data(), 4);
  TID3v2Frame frame(id, 4);
  frame.ReadFromStream(stream);
  // 4 bytes of ID, 4 of size, 2 of flags and the 5 raw body bytes; counting the 4 resynchronised
  // ones would stop at 14, one byte before NEXT.
  EXPECT_EQ(stream.GetPosition(), 15);
}

// A size larger than what is left must raise an error and not yield a shortened body. The rows
// take this through the plain, compressed, unsynchronised and indicator forms, each of which reads
// its body under different flags.
TEST(ID3v2Frame, ShortBodiesRaiseAReadError) {
  const struct {
    uint8_t version;
    TBuffer bytes;
  } cases[] = {
      {2, Raw("TT2") + Hex("00 00 05 00 41")},
      {3, Raw("TIT2") + Hex("00 00 00 05 00 00 00 41")},
      {4, Raw("TIT2") + Hex("00 00 00 05 00 02 00 41")},  // unsynchronised
      {4, Raw("TIT2") + Hex("00 00 00 05 00 01 00 00")},  // indicator, then nothing
      // Size fields near their maximum must fail before anything that large is allocated.
      {3, Raw("TIT2") + Hex("FF FF FF FF 00 00 00 41")},
      {3, Raw("TIT2") + Hex("FF FF FF FF 00 80 00 41")},
      {4, Raw("TIT2") + Hex("FF FF FF FF 00 02 00 41")},
      {2, Raw("TT2") + Hex("FF FF FF")},
  };
  for (const auto& c : cases) EXPECT_THROW(ReadFrame(c.version, c.bytes), platform::EStreamError);
}

// Differs from a short body: there a size was read and cannot be met, here the size field itself
// is incomplete.
TEST(ID3v2Frame, HeaderEndingEarlyGivesAnEmptyFrame) {
  // Nothing says how large the frame is; it stays empty instead of failing.
  TID3v2Frame frame = ReadFrame(3, Raw("TIT2") + Hex("00 00"));
  EXPECT_EQ(frame.DataSize(), 0);
}

TEST(ID3v2Frame, BodiesTooLargeForTheSizeFieldAreNotWritten) {
  // The three size bytes of version 2 reach 0xFFFFFF, or 16777215, and this body is one byte
  // longer.
  TID3v2Frame frame = WithBody("TT2", 2, TBuffer(0x1000000, 0x41));
  platform::TMemoryStream out;
  EXPECT_THROW(frame.WriteToStream(out), platform::EStreamError);
  // The size has to be checked before the header goes out, otherwise a failed write would leave
  // half a frame in the stream.
  EXPECT_EQ(out.GetSize(), 0);
  // The largest body that fits, which shows that the limit itself is still allowed.
  TID3v2Frame fits = WithBody("TT2", 2, TBuffer(0xFFFFFF, 0x41));
  platform::TMemoryStream out2;
  fits.WriteToStream(out2);
  EXPECT_EQ(TBuffer(out2.Bytes().begin(), out2.Bytes().begin() + 6), Raw("TT2") + Hex("FF FF FF"));
}

TEST(ID3v2Frame, Version4SizesAreSynchsafe) {
  TID3v2Frame frame = WithBody("TIT2", 4, TBuffer(200, 0x41));
  const TBuffer written = Written(frame);
  // Synchsafe bytes carry seven bits each: 200 is 1 * 128 + 72, so 01 48.
  EXPECT_EQ(TBuffer(written.begin(), written.begin() + 10), Raw("TIT2") + Hex("00 00 01 48 00 00"));
  TID3v2Frame v3 = WithBody("TIT2", 3, TBuffer(200, 0x41));
  // Index 7 is the last of the four size bytes, behind the ID; a plain 200 fits in it.
  EXPECT_EQ(Written(v3)[7], 200);
}

// Sizes coded the other way (plain in version 4, synchsafe in version 3)
// are read so when asked, and written back as the version says.
TEST(ID3v2Frame, SwappedSizesAreReadAndWrittenBackAsTheVersionSays) {
  // 200 needs more than seven bits, so its two codings differ: C8 plain and 01 48 synchsafe.
  const TBuffer body(200, 0x41);
  const struct {
    uint8_t version;
    TBuffer swapped;  // size 200 coded the other way
    TBuffer proper;
  } cases[] = {
      {4, Hex("00 00 00 C8"), Hex("00 00 01 48")},
      {3, Hex("00 00 01 48"), Hex("00 00 00 C8")},
  };
  for (const auto& c : cases) {
    // NEXT stands behind the frame so that reading too far would not simply stop at the end of the
    // stream. In the version 3 row, 01 48 taken as plain would be 328 bytes, more than the stream
    // holds.
    platform::TMemoryStream stream(Raw("PRIV") + c.swapped + Hex("00 00") + body + Raw("NEXT"));
    TID3v2Frame frame = FrameOfNextId(c.version, stream);
    // The second argument asks for the other coding; the frame does not detect it by itself here.
    frame.ReadFromStream(stream, true);
    // The ten header bytes and the 200 of the body.
    EXPECT_EQ(stream.GetPosition(), 210) << int(c.version);
    EXPECT_EQ(Body(frame), body);
    // The swapped reading leaves no trace: the size is coded anew from the body's length.
    EXPECT_EQ(Written(frame), Raw("PRIV") + c.proper + Hex("00 00") + body);
  }
}

// The status byte E0 sets both preservation bits and the read-only bit. Replacing the body changes
// the size from 2 to 3 and leaves that byte alone.
TEST(ID3v2Frame, SetDataKeepsTheFlags) {
  TID3v2Frame frame = ReadFrame(3, Raw("TIT2") + Hex("00 00 00 02 E0 00 00 41"));
  platform::TMemoryStream data(Hex("00 42 43"));
  data.SetPosition(2);  // read from the start all the same
  frame.SetData(data);
  EXPECT_EQ(Written(frame), Raw("TIT2") + Hex("00 00 00 03 E0 00 00 42 43"));
  // The text comes from the new body, behind its encoding byte 00.
  EXPECT_EQ(frame.GetText(), "BC");
}

TEST(ID3v2Frame, GetDataAppendsAtThePosition) {
  TID3v2Frame frame = WithBody("TIT2", 3, Hex("00 41"));
  platform::TMemoryStream out(Hex("AA BB"));
  // Position 2 is the end of the two bytes already there, so they must survive in front of the
  // body.
  out.SetPosition(2);
  frame.GetData(out);
  EXPECT_EQ(out.Bytes(), Hex("AA BB 00 41"));
  // A frame without data adds nothing to the target and raises no error.
  TID3v2Frame empty("TIT2", 3);
  platform::TMemoryStream none;
  empty.GetData(none);
  EXPECT_EQ(none.GetSize(), 0);
}

// ---- Classification ----

TEST(ID3v2Frame, FrameTypes) {
  // An ID starting with T counts as text even when it is unknown, as TZZZ does, while a W needs a
  // known ID: WFOO stays unknown. The user-defined forms TXXX and WXXX have types of their own and
  // must not fall under the general ones. Version 2 has its own three-letter IDs for the same
  // types.
  const struct {
    const char* id;
    uint8_t version;
    TID3v2FrameTypes type;
  } cases[] = {
      {"TIT2", 3, FT_TextFrame},
      {"TXXX", 3, FT_UserTextFrame},
      {"TXXX", 4, FT_UserTextFrame},
      {"TZZZ", 4, FT_TextFrame},
      {"WXXX", 3, FT_UserDefinedURLFrame},
      {"COMM", 4, FT_CommentFrame},
      {"USLT", 3, FT_LyricFrame},
      {"APIC", 4, FT_PictureFrame},
      {"POPM", 3, FT_PopularimeterFrame},
      {"WOAR", 3, FT_URLFrame},
      {"WPAY", 4, FT_URLFrame},
      {"WFOO", 3, FT_UNKNOWN},
      {"PCNT", 3, FT_UNKNOWN},
      {"PRIV", 4, FT_UNKNOWN},
      {"TT2", 2, FT_TextFrame},
      {"TXX", 2, FT_UserTextFrame},
      {"WXX", 2, FT_UserDefinedURLFrame},
      {"COM", 2, FT_CommentFrame},
      {"ULT", 2, FT_LyricFrame},
      {"PIC", 2, FT_PictureFrame},
      {"POP", 2, FT_PopularimeterFrame},
      {"WCM", 2, FT_URLFrame},
      {"WPB", 2, FT_URLFrame},
      {"WOA", 2, FT_UNKNOWN},
      {"CNT", 2, FT_UNKNOWN},
      {"XXXX", 3, FT_UNKNOWN},
  };
  // The frames have no body, so the type must follow from the ID and version alone.
  for (const auto& c : cases)
    EXPECT_EQ(TID3v2Frame(c.id, c.version).FrameType(), c.type) << c.id << " v" << int{c.version};
}

// The version decides along with the ID: TYER is the year in version 3 and unknown in version 4,
// where TDRC takes that place. An unknown ID is named in its description, except for the
// placeholders XXX and XXXX, which have a fixed one.
TEST(ID3v2Frame, DescriptionsAndIDs) {
  const struct {
    const char* id;
    uint8_t version;
    const char* description;
    TFrameIDs frameID;
  } cases[] = {
      {"ZZZZ", 3, "Unknown Frame (ZZZZ)", IDv2_UNKNOWN},
      {"TYER", 3, "Year", IDv2_YEAR},
      {"TYER", 4, "Unknown Frame (TYER)", IDv2_UNKNOWN},
      {"TDRC", 4, "Year", IDv2_YEAR},
      {"XXXX", 4, "Unknown/experimental Frame", IDv2_UNKNOWN},
      {"XXX", 2, "Unknown/experimental Frame", IDv2_UNKNOWN},
      {"TT2", 2, "Title/Songname/Content description", IDv2_TITEL},
      {"EQU2", 4, "Equalization", IDv2_EQUALIZATION},
      {"EQU2", 3, "Unknown Frame (EQU2)", IDv2_UNKNOWN},
  };
  for (const auto& c : cases) {
    const TID3v2Frame frame(c.id, c.version);
    // Asked before and after FrameID, so that an answer kept from the first lookup must agree with
    // a fresh one.
    EXPECT_EQ(frame.FrameTypeDescription(), c.description) << c.id;
    EXPECT_EQ(frame.FrameID(), c.frameID) << c.id;
    EXPECT_EQ(frame.FrameTypeDescription(), c.description) << c.id << " after caching";
  }
}

}  // namespace
}  // namespace rillwerk

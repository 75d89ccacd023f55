// POSIX: the fixture points the tag library's temporary folder at its own
// through TMPDIR, which the Windows build does not read.
#include "id3/id3v2_tag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "helpers/environment.h"
#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"
#include "id3/id3_bytes.h"
#include "platform/disks.h"
#include "platform/files.h"

using namespace rillwerk;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// ---- building tags from bytes

Bytes Header(uint8_t major, uint8_t flags, uint32_t size) {
  // The size given here leaves out the ten header bytes. Synchsafe coding puts seven bits in a
  // byte, so 257 = 2 * 128 + 1 goes out as 00 00 02 01.
  auto s = EncodeSynchsafe(size);
  return {'I', 'D', '3', major, 0, flags, s[0], s[1], s[2], s[3]};
}

// The ID is copied unchecked, so it must have three letters for version 2 and four for the others.
// A version 2 frame header is 6 bytes and has no flags, so `format` is dropped there; the others
// take 10 bytes.
Bytes Frame(uint8_t major, const std::string& id, const Bytes& body, uint8_t format = 0) {
  Bytes out(id.begin(), id.end());
  uint32_t n = static_cast<uint32_t>(body.size());
  if (major == 2) {
    out.insert(out.end(), {uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
  } else {
    if (major == 4) {
      // Version 4 codes frame sizes synchsafe, version 3 as a plain number. Up to 127 both give
      // the same bytes, so short bodies cannot tell the two apart.
      auto s = EncodeSynchsafe(n);
      out.insert(out.end(), s.begin(), s.end());
    } else {
      out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    }
    // Of the two flag bytes the first stays zero and `format` is the second, which is where
    // version 4 keeps its unsynchronisation bit 0x02.
    out.insert(out.end(), {0, format});
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A text body is an encoding byte, 00 for Latin-1, and then the text without a terminator: "Titel"
// makes 6 bytes. The text is copied byte for byte, not converted, so it should be plain ASCII.
Bytes Latin1(const std::string& text) {
  Bytes out(text.size() + 1, 0x00);
  std::copy(text.begin(), text.end(), out.begin() + 1);
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A tag of `frames` followed by `padding` zero bytes.
Bytes Tag(uint8_t major, const Bytes& frames, size_t padding = 0, uint8_t flags = 0) {
  Bytes body = frames;
  body.resize(frames.size() + padding, 0);
  // The header's size covers frames and padding but not the header, so the whole tag is ten bytes
  // longer than `body`.
  return Cat({Header(major, flags, static_cast<uint32_t>(body.size())), body});
}

// The frames take 16 + 20 + 16 = 52 bytes, so a tag of them without padding is 62 bytes long. The
// rewrite and failure tests rest on these lengths.
Bytes ThreeFramesV3() {
  return Cat({Frame(3, "TIT2", Latin1("Titel")), Frame(3, "TPE1", Latin1("Interpret")),
              Frame(3, "TALB", Latin1("Album"))});
}

// Audio-like bytes, with sync patterns in them.
Bytes Audio(size_t size, bool withID3v1 = false) {
  Bytes out(size);
  // Byte 7 is FF and byte 8 is 8 * 31 = 248 = F8, which together look like an MPEG frame sync. The
  // varying values also make bytes that were shifted or lost show up in a comparison.
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i % 7 == 0 ? 0xFF : i * 31);
  if (withID3v1) {
    // An ID3v1 tag is the last 128 bytes of a file and starts with "TAG". It comes on top of
    // `size`, so Audio(3000, true) is 3128 bytes long.
    Bytes v1(128, ' ');
    v1[0] = 'T', v1[1] = 'A', v1[2] = 'G';
    out.insert(out.end(), v1.begin(), v1.end());
  }
  return out;
}

Bytes Tail(const platform::TMemoryStream& s, size_t from) {
  // A `from` beyond the end gives an empty result instead of an iterator outside the buffer, so a
  // stream cut too short fails the comparison and does not crash the test.
  return Bytes(s.Bytes().begin() + static_cast<long>(std::min(from, s.Bytes().size())),
               s.Bytes().end());
}

// ---- streams that misbehave

// Writes fail (short) once `budget` bytes have been written.
class TFailingStream : public platform::TMemoryStream {
 public:
  // The starting bytes go straight to the base class and use up none of the budget.
  TFailingStream(std::vector<uint8_t> bytes, size_t budget)
      : platform::TMemoryStream(std::move(bytes)), FBudget(budget) {}
  size_t Write(const void* buffer, size_t count) override {
    // The write that crosses the limit is cut short and later ones return 0: with a budget of 5, a
    // write of 10 bytes stores 5. Reading is not limited, so a tag can still be read from such a
    // stream.
    size_t n = std::min(count, FBudget);
    FBudget -= n;
    return n == 0 ? 0 : platform::TMemoryStream::Write(buffer, n);
  }

 private:
  size_t FBudget;
};

// Records the largest read asked of it.
class TWatchedStream : public platform::TMemoryStream {
 public:
  using platform::TMemoryStream::TMemoryStream;
  size_t Read(void* buffer, size_t count) override {
    // What counts is the size asked for, not the bytes delivered, since a caller has to provide a
    // buffer for the former even when the stream is short.
    largest = std::max(largest, count);
    return platform::TMemoryStream::Read(buffer, count);
  }
  size_t largest = 0;
};

// Each test gets a temporary folder of its own, so that temporary files
// left behind (or not) can be seen.
class TagTest : public ::testing::Test {
 protected:
  void SetUp() override { FEnvironment.Set("TMPDIR", FTemp.Folder()); }
  // The order of a directory listing is unspecified, so the tests check that there is exactly one
  // file before they use the first entry.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(FTemp.Folder())) names.push_back(e.path().string());
    return names;
  }

  // Members are destroyed in reverse order, so FEnvironment goes before the folder that TMPDIR
  // names. FWork is separate so that the tests' own files do not turn up in TempFiles().
  testhelpers::TTempFolder FTemp;
  testhelpers::TTempFolder FWork;
  testhelpers::TScopedEnvironment FEnvironment;
};

}  // namespace

// ------------------------------------------------------------------ reading

TEST_F(TagTest, HeaderIsDecodedPerVersion) {
  struct Case {
    const char* what;
    Bytes bytes;
    TMP3Error result;
    bool exists;
    // Size of the whole tag: 257 declared bytes and the header make 267, and a version 4 footer
    // adds ten more for 277. It stays 0 when the header is refused.
    uint32_t size;
    bool compression, extended, experimental, footer, unknown;
  } cases[] = {
      {"short stream", {'I', 'D', '3', 3, 0}, MP3ERR_SRead, false, 0, 0, 0, 0, 0, 0},
      {"no tag", Cat({{'X', 'Y', 'Z', 3, 0, 0, 0, 0, 0, 0}, Bytes(20)}), ID3ERR_NoTag, false, 0, 0,
       0, 0, 0, 0},
      {"version 5", Cat({Header(5, 0, 10), Bytes(10)}), ID3ERR_Invalid_Header, false, 0, 0, 0, 0, 0,
       0},
      {"version 1", Cat({Header(1, 0, 10), Bytes(10)}), ID3ERR_Invalid_Header, false, 0, 0, 0, 0, 0,
       0},
      {"v2 compression", Cat({Header(2, 0x40, 257), Bytes(257)}), ID3ERR_Compression, true, 267, 1,
       0, 0, 0, 0},
      {"v3 size 00 00 02 01", Cat({Header(3, 0, 257), Bytes(257)}), MP3ERR_None, true, 267, 0, 0, 0,
       0, 0},
      {"v4 with footer", Cat({Header(4, 0x10, 257), Bytes(267)}), MP3ERR_None, true, 277, 0, 0, 0,
       1, 0},
      {"v2 bit 0x20 undefined", Cat({Header(2, 0x20, 10), Bytes(10)}), MP3ERR_None, true, 20, 0, 0,
       0, 0, 1},
      {"v3 experimental", Cat({Header(3, 0x20, 10), Bytes(10)}), MP3ERR_None, true, 20, 0, 0, 1, 0,
       0},
      {"v3 bit 0x10 undefined", Cat({Header(3, 0x10, 10), Bytes(10)}), MP3ERR_None, true, 20, 0, 0,
       0, 0, 1},
      {"v3 unsynchronised, empty", Cat({Header(3, 0x80, 0), Bytes(5, 0xAA)}), MP3ERR_None, true, 10,
       0, 0, 0, 0, 0},
      {"v4 bit 0x01 undefined", Cat({Header(4, 0x01, 10), Bytes(10)}), MP3ERR_None, true, 20, 0, 0,
       0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TMemoryStream s(c.bytes);
    TID3v2Tag tag;
    EXPECT_EQ(c.result, tag.ReadFromStream(s));
    EXPECT_EQ(c.exists, tag.Exists());
    EXPECT_EQ(c.size, tag.Size());
    EXPECT_EQ(c.compression, tag.FlgCompression());
    EXPECT_EQ(c.extended, tag.FlgExtended());
    EXPECT_EQ(c.experimental, tag.FlgExperimental());
    EXPECT_EQ(c.footer, tag.FlgFooterPresent());
    EXPECT_EQ(c.unknown, tag.FlgUnknown());
    // The bodies are zeros, which count as padding. In the empty tag the AA bytes lie behind its
    // end and must not be taken for content.
    EXPECT_TRUE(tag.Frames.empty());
    // With these two results just the header has been consumed. The short stream is left out
    // because it does not hold ten bytes.
    if (c.result == ID3ERR_Invalid_Header || c.result == ID3ERR_NoTag) {
      EXPECT_EQ(10, s.GetPosition());
    }
  }
}

TEST_F(TagTest, ExtendedHeaderIsSkipped) {
  // Version 3: plain size of the bytes after it. Version 4: synchsafe size
  // of the whole extended header.
  Bytes v3 = Cat({{0, 0, 0, 6}, Bytes(6, 0xEE), Frame(3, "TIT2", Latin1("Drei"))});
  // The same size field of 6 is followed by two bytes here and by six in version 3, because
  // version 4 counts the four size bytes themselves.
  Bytes v4 = Cat({{0, 0, 0, 6}, Bytes(2, 0xEE), Frame(4, "TIT2", Latin1("Vier"))});
  for (auto [major, body, title] : {std::tuple{3, v3, "Drei"}, std::tuple{4, v4, "Vier"}}) {
    platform::TMemoryStream s(Tag(static_cast<uint8_t>(major), body, 0, 0x40));
    TID3v2Tag tag;
    ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(s));
    EXPECT_TRUE(tag.FlgExtended());
    EXPECT_EQ(title, tag.Title());
    EXPECT_EQ(1u, tag.Frames.size());
    // The stream holds nothing but the tag, so a read that consumed all of it must stop at the
    // very end.
    EXPECT_EQ(s.GetSize(), s.GetPosition());
  }
}

TEST_F(TagTest, Version4ExtendedHeaderSizeIsASumOfItsBytes) {
  // 00 01 80 0A: 2^14 + 2^14 + 10 = 32778 bytes. Read as an OR of the
  // shifted bytes it would be 16394, and the zeros in the middle of the
  // extended header would pass for padding, hiding both frames.
  Bytes extended = {0x00, 0x01, 0x80, 0x0A};
  // The length includes the four size bytes already in the vector, as version 4 counts them, so
  // the first frame starts at offset 32778 of the body.
  extended.resize(32778, 0x00);
  const Bytes frames = Cat({Frame(4, "TIT2", Latin1("Vier")), Frame(4, "TPE1", Latin1("Band"))});
  const Bytes audio = Audio(500);
  platform::TMemoryStream s(Cat({Tag(4, Cat({extended, frames}), 0, 0x40), audio}));
  TID3v2Tag tag;
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(s));
  EXPECT_EQ("Vier", tag.Title());
  EXPECT_EQ("Band", tag.Artist());
  // The zeros inside the extended header must not be counted as padding.
  EXPECT_EQ(0u, tag.PaddingSize());

  // Written back with a new title, the other frame stays.
  tag.SetTitle("Neu");
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(s));
  TID3v2Tag again;
  ASSERT_EQ(MP3ERR_None, again.ReadFromStream(s));
  EXPECT_EQ("Neu", again.Title());
  EXPECT_EQ("Band", again.Artist());
  EXPECT_EQ(audio, Tail(s, again.Size()));
}

TEST_F(TagTest, PaddingIsWhatFollowsTheLastFrame) {
  Bytes frames = ThreeFramesV3();
  TID3v2Tag tag;
  platform::TMemoryStream full(Tag(3, frames));
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(full));
  EXPECT_EQ(3u, tag.Frames.size());
  EXPECT_FALSE(tag.UsePadding());
  EXPECT_EQ(0u, tag.PaddingSize());

  platform::TMemoryStream padded(Cat({Tag(3, frames, 1000), Audio(50)}));
  // The object is reused on purpose: the second read has to replace the three frames of the first,
  // not add to them.
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(padded));
  EXPECT_EQ(3u, tag.Frames.size());
  EXPECT_TRUE(tag.UsePadding());
  EXPECT_EQ(1000u, tag.Padding());
  // 1010 is the ten header bytes and the 1000 of padding.
  EXPECT_EQ(frames.size() + 1010, tag.Size());
  // Reading passes over the padding too and leaves the stream at the first byte of audio.
  EXPECT_EQ(static_cast<int64_t>(tag.Size()), padded.GetPosition());
}

// The frame is kept with the bytes the tag holds of it, as other readers
// keep it, and named; the read still tells that the tag was broken.
TEST_F(TagTest, FrameRunningPastTheTagEndsTheScan) {
  Bytes broken = Frame(3, "TPE1", Latin1("Interpret"));
  // Bytes 4 to 7 of a frame are its size, so this raises the low byte from 10 to 200 while ten
  // body bytes are left in the tag.
  broken[7] = 200;  // size far beyond the tag, though not beyond the audio behind it
  platform::TMemoryStream s(
      Cat({Tag(3, Cat({Frame(3, "TIT2", Latin1("Titel")), broken})), Audio(500)}));
  TID3v2Tag tag;
  EXPECT_EQ(MP3ERR_SRead, tag.ReadFromStream(s));
  EXPECT_TRUE(tag.Exists());
  ASSERT_EQ(2u, tag.Frames.size());
  EXPECT_EQ("Titel", tag.Title());
  EXPECT_EQ("Interpret", tag.Artist());
  EXPECT_EQ("TPE1", tag.UnreadFrameID());
  // The oversized frame must not pull the position into the audio; it ends where the tag header
  // says.
  EXPECT_EQ(static_cast<int64_t>(tag.Size()), s.GetPosition());
}

TEST_F(TagTest, DeclaredSizeBeyondTheStreamAllocatesNothingOfIt) {
  // Claims 256 MB, holds 1 KB.
  Bytes bytes = Cat({Header(3, 0, 0x0FFFFFFF), Frame(3, "TIT2", Latin1("Titel")), Bytes(1000)});
  TWatchedStream plain(bytes);
  TID3v2Tag tag;
  EXPECT_THROW(tag.ReadFromStream(plain), platform::EStreamError);
  // The stream holds 10 + 16 + 1000 = 1026 bytes. A buffer sized from the header would show up
  // here as a request of about 256 MB.
  EXPECT_LE(plain.largest, bytes.size());

  bytes[5] = 0x80;  // tag-level unsynchronisation: what is there is read
  TWatchedStream unsynced(bytes);
  EXPECT_EQ(MP3ERR_None, tag.ReadFromStream(unsynced));
  EXPECT_EQ("Titel", tag.Title());
  EXPECT_LE(unsynced.largest, bytes.size());

  bytes[5] = 0;
  const std::string path = FWork.File("claims.mp3");
  testhelpers::WriteBytes(path, bytes);
  // The same bytes that made the stream read throw give a return code when they are read by file
  // name.
  EXPECT_EQ(MP3ERR_FOpenR, tag.ReadFromFile(path));
}

TEST_F(TagTest, TagLevelUnsynchronisationVersion3) {
  // Private data FF E0 00 FF, unsynchronised by hand: FF 00 E0 00 FF 00.
  const Bytes data{0xFF, 0xE0, 0x00, 0xFF};
  const Bytes body = Cat({{'o', 0x00}, data});
  Bytes onDisk = Frame(3, "PRIV", body);
  // The frame header was built from the six bytes before unsynchronisation and keeps saying 6,
  // although eight are now stored. Version 3 counts frame sizes that way, while the tag's own size
  // counts the stored 18 bytes.
  onDisk.resize(onDisk.size() - data.size());
  onDisk.insert(onDisk.end(), {0xFF, 0x00, 0xE0, 0x00, 0xFF, 0x00});
  platform::TMemoryStream s(Cat({Tag(3, onDisk, 0, 0x80), Audio(20)}));
  TID3v2Tag tag;
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(s));
  EXPECT_TRUE(tag.FlgUnsynch());
  platform::TMemoryStream got;
  ASSERT_TRUE(tag.GetPrivateFrame("o", got));
  EXPECT_EQ(data, got.Bytes());

  // Written back the same way, the frame's bytes are unsynchronised again.
  platform::TMemoryStream out(Audio(20));
  // The flag found while reading stays on the object, so no call to SetFlgUnsynch is needed to get
  // the same coding back.
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(out));
  EXPECT_EQ(0x80, out.Bytes()[5]);
  Bytes written(out.Bytes().begin() + 10, out.Bytes().begin() + 10 + onDisk.size());
  EXPECT_EQ(onDisk, written);
}

TEST_F(TagTest, FrameLevelUnsynchronisationVersion4) {
  // Format flag 0x02: body 61 00 FF E0 goes out as 61 00 FF 00 E0.
  Bytes onDisk = Frame(4, "PRIV", {'a', 0x00, 0xFF, 0x00, 0xE0}, 0x02);
  // Unlike in version 3, the frame's size counts the inserted zero: it is 5 for four bytes of
  // content. The tag header's flag is clear, so the frame's own format flag alone tells that the
  // zero must go.
  platform::TMemoryStream s(Tag(4, onDisk));
  TID3v2Tag tag;
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(s));
  platform::TMemoryStream got;
  ASSERT_TRUE(tag.GetPrivateFrame("a", got));
  EXPECT_EQ((Bytes{0xFF, 0xE0}), got.Bytes());

  // With the tag's flag set, the frame must get its format flag and the inserted zero back,
  // besides the 0x80 in the tag header.
  tag.SetFlgUnsynch(true);
  platform::TMemoryStream out;
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(out));
  EXPECT_EQ(0x80, out.Bytes()[5]);
  EXPECT_EQ(onDisk, Bytes(out.Bytes().begin() + 10, out.Bytes().begin() + 10 + onDisk.size()));

  tag.SetFlgUnsynch(false);
  platform::TMemoryStream plain;
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(plain));
  // Without unsynchronisation the format flag is cleared and the inserted zero is gone, which
  // makes the frame 14 bytes instead of 15.
  EXPECT_EQ(Frame(4, "PRIV", {'a', 0x00, 0xFF, 0xE0}),
            Bytes(plain.Bytes().begin() + 10, plain.Bytes().begin() + 10 + onDisk.size() - 1));
}

// ------------------------------------------------------------------ writing

TEST_F(TagTest, InPlaceWhenTheOldTagHasRoom) {
  const Bytes audio = Audio(3000, true);
  platform::TMemoryStream s(Cat({Tag(3, ThreeFramesV3(), 1000), audio}));
  const int64_t length = s.GetSize();
  TID3v2Tag tag;
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(s));
  const uint32_t oldSize = tag.Size();
  // Dropping the 20-byte artist frame leaves 42 bytes of data in an old tag of 1062, so the tag
  // keeps its length and its padding grows from 1000 to 1020.
  tag.DeleteFrame(tag.Frames[1].get());
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(s));

  EXPECT_EQ(length, s.GetSize());
  EXPECT_EQ(oldSize, tag.Size());
  EXPECT_EQ(tag.Size() - tag.DataSize(), tag.PaddingSize());
  EXPECT_EQ(audio, Tail(s, oldSize));
  EXPECT_TRUE(TempFiles().empty());
  TID3v2Tag again;
  ASSERT_EQ(MP3ERR_None, again.ReadFromStream(s));
  EXPECT_EQ(2u, again.Frames.size());
  EXPECT_EQ("Album", again.Album());
  EXPECT_EQ("", again.Artist());
}

TEST_F(TagTest, RewriteWhenRoomIsTooSmallOrTooLarge) {
  // 20 bytes of room: New + 30 >= Old. 600000: more than 512000 too big.
  for (size_t padding : {size_t{20}, size_t{600000}}) {
    SCOPED_TRACE(padding);
    const Bytes audio = Audio(5000);
    platform::TMemoryStream s(Cat({Tag(3, ThreeFramesV3(), padding), audio}));
    TID3v2Tag tag;
    // The new tag needs 62 bytes either time. With 20 bytes of padding the old one has 82, and 62
    // + 30 = 92 is not below that; with 600000 the surplus exceeds the 512000 limit.
    ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(s));
    ASSERT_TRUE(tag.UsePadding());
    ASSERT_EQ(MP3ERR_None, tag.WriteToStream(s));

    // No file name: 2048-byte clusters, and 128 bytes kept for an ID3v1 tag.
    EXPECT_EQ(ThreeFramesV3().size() + 10, tag.DataSize());
    // Worked out: 62 + 5000 + 128 = 5190, and the next multiple of 2048 is 6144, so the padding is
    // 954 bytes.
    EXPECT_EQ(0u, (tag.Size() + audio.size() + 128) % 2048);
    EXPECT_GE(tag.PaddingSize(), 1u);
    // A length that already fits the clusters gets a whole further cluster, so the padding ranges
    // from 1 to 2048 and is not 0.
    EXPECT_LE(tag.PaddingSize(), 2048u);
    EXPECT_EQ(static_cast<int64_t>(tag.Size() + audio.size()), s.GetSize());
    EXPECT_EQ(audio, Tail(s, tag.Size()));
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(TagTest, NoPaddingMeansAlwaysRewriteWithoutPadding) {
  const Bytes audio = Audio(700, true);
  platform::TMemoryStream s(Cat({Tag(3, ThreeFramesV3()), audio}));
  TID3v2Tag tag;
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(s));
  tag.SetTitle("Längerer Titel");
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(s));
  // Reading a tag without padding left UsePadding off, and writing respects that: the tag ends
  // with its last frame.
  EXPECT_EQ(0u, tag.PaddingSize());
  EXPECT_EQ(tag.DataSize(), tag.Size());
  EXPECT_EQ(static_cast<int64_t>(tag.Size() + audio.size()), s.GetSize());
  EXPECT_EQ(audio, Tail(s, tag.Size()));
  TID3v2Tag again;
  ASSERT_EQ(MP3ERR_None, again.ReadFromStream(s));
  EXPECT_EQ("Längerer Titel", again.Title());
  EXPECT_FALSE(again.UsePadding());
}

TEST_F(TagTest, Version2TagsAreWrittenAsVersion2) {
  const Bytes audio = Audio(900);
  platform::TMemoryStream s(Cat({Tag(2, Frame(2, "TT2", Latin1("Alt")), 300), audio}));
  TID3v2Tag tag;
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(s));
  // The new frame must go behind the one that was read and get a three-letter ID, as version 2 has
  // no room for four.
  tag.SetArtist("Über");
  tag.SetFlgUnsynch(true);
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(s));
  EXPECT_EQ(audio, Tail(s, tag.Size()));
  TID3v2Tag again;
  ASSERT_EQ(MP3ERR_None, again.ReadFromStream(s));
  EXPECT_EQ(2, again.Version().Major);
  EXPECT_TRUE(again.FlgUnsynch());
  EXPECT_EQ((std::vector<std::string>{"TT2", "TP1"}),
            (std::vector<std::string>{again.Frames[0]->FrameIDString(),
                                      again.Frames[1]->FrameIDString()}));
  EXPECT_EQ("Alt", again.Title());
  EXPECT_EQ("Über", again.Artist());
}

TEST_F(TagTest, ReserveDependsOnAnID3v1TagAtTheEnd) {
  for (bool withV1 : {false, true}) {
    const Bytes audio = Audio(4000, withV1);
    platform::TMemoryStream s(audio);
    TID3v2Tag tag;
    tag.SetUsePadding(true);
    tag.SetArtist("A");
    ASSERT_EQ(MP3ERR_None, tag.WriteToStream(s));
    // An ID3v1 tag that is there already counts in the audio's length. Both passes therefore align
    // the same sum, the tag plus 4128 bytes.
    const size_t reserve = withV1 ? 0 : 128;
    EXPECT_EQ(0u, (tag.Size() + audio.size() + reserve) % 2048) << withV1;
    EXPECT_EQ(audio, Tail(s, tag.Size()));
  }
}

// A stream too short to end in an ID3v1 tag gets the reserve for one, also
// when its first bytes read "TAG".
TEST_F(TagTest, StreamShorterThanAnID3v1TagGetsTheReserve) {
  for (const Bytes& audio : {Bytes{0xFF, 0xFB}, Bytes{'T', 'A', 'G', 0, 0, 0, 0, 0}}) {
    platform::TMemoryStream s(audio);
    TID3v2Tag tag;
    tag.SetUsePadding(true);
    tag.SetArtist("A");
    ASSERT_EQ(MP3ERR_None, tag.WriteToStream(s));
    EXPECT_EQ(0u, (tag.Size() + audio.size() + 128) % 2048) << audio.size();
    EXPECT_EQ(audio, Tail(s, tag.Size()));
  }
}

TEST_F(TagTest, EmptyTagIsWrittenWithABlankTitle) {
  platform::TMemoryStream s(Audio(100));
  TID3v2Tag tag;
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(s));
  TID3v2Tag again;
  ASSERT_EQ(MP3ERR_None, again.ReadFromStream(s));
  ASSERT_EQ(1u, again.Frames.size());
  EXPECT_EQ("TIT2", again.Frames[0]->FrameIDString());
  // The frame takes bytes 10 to 21: ten of frame header, the encoding byte and a single blank.
  EXPECT_EQ(Frame(3, "TIT2", Latin1(" ")), Bytes(s.Bytes().begin() + 10, s.Bytes().begin() + 22));
  // An object that has read nothing writes version 3.
  EXPECT_EQ(3, s.Bytes()[3]);
}

TEST_F(TagTest, OldTagClaimingPastTheEndIsNeitherReplacedNorRemoved) {
  // The header claims 4000 bytes, the file holds 1000: where the audio
  // begins is unknown, so writing or removing must leave every byte alone.
  const Bytes old = Cat({Header(3, 0, 3990), Frame(3, "TIT2", Latin1("Alt")), Bytes(975, 0xAB)});
  for (const bool remove : {false, true}) {
    platform::TMemoryStream s(old);
    TID3v2Tag tag;
    tag.SetTitle("Neu");
    // The object never read this stream, so the refusal must come from the old header, which
    // writing and removing look up in the stream themselves.
    EXPECT_EQ(ID3ERR_Cache, remove ? tag.RemoveFromStream(s) : tag.WriteToStream(s)) << remove;
    EXPECT_EQ(old, s.Bytes()) << remove;
  }
}

TEST_F(TagTest, UnusableHeaderCountsAsNoTagWhenWriting) {
  const Bytes old = Cat({Header(5, 0, 10), Bytes(10, 0x11)});
  platform::TMemoryStream s(old);
  TID3v2Tag tag;
  EXPECT_EQ(ID3ERR_Invalid_Header, tag.ReadFromStream(s));
  tag.SetTitle("Neu");
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(s));
  // The old bytes are treated like audio: the new tag goes in front and all twenty of them stay
  // behind it.
  EXPECT_EQ(old, Tail(s, tag.Size()));
}

TEST_F(TagTest, TagOnlyStreams) {
  TID3v2Tag tag;
  platform::TMemoryStream s(Tag(4, Frame(4, "TIT2", Latin1("Alt")), 100));
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(s));
  tag.SetTitle("Neu");
  // Reading the padded tag turned padding on, so it has to be switched off after the read, not
  // before.
  tag.SetUsePadding(false);
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(s));
  EXPECT_EQ(static_cast<int64_t>(tag.Size()), s.GetSize());
  ASSERT_EQ(MP3ERR_None, tag.RemoveFromStream(s));
  EXPECT_EQ(0, s.GetSize());
  EXPECT_EQ("Neu", tag.Title());  // removing leaves the object alone
}

TEST_F(TagTest, RemoveMovesTheRestToTheFront) {
  const Bytes audio = Audio(3000, true);
  platform::TMemoryStream s(Cat({Tag(3, ThreeFramesV3(), 77), audio}));
  TID3v2Tag tag;
  // The object has read nothing here either; the 10 + 52 + 77 = 139 bytes to cut come from the
  // header in the stream.
  ASSERT_EQ(MP3ERR_None, tag.RemoveFromStream(s));
  EXPECT_EQ(audio, s.Bytes());
  // The stream now begins with FF 1F, not "ID3", so a second removal finds nothing and must not
  // touch the audio.
  EXPECT_EQ(ID3ERR_NoTag, tag.RemoveFromStream(s));
  EXPECT_EQ(audio, s.Bytes());
  EXPECT_TRUE(TempFiles().empty());
}

// ------------------------------------------------------------------ failures midway

TEST_F(TagTest, RewriteFailureKeepsTheAudioInATemporaryFile) {
  const Bytes audio = Audio(4000, true);
  const Bytes original = Cat({Tag(3, ThreeFramesV3(), 5), audio});
  // An ASSERT in a lambda leaves the lambda, not the test, so after a failed read the test runs on
  // with the tag as it is.
  auto prepare = [&](platform::TStream& s, TID3v2Tag& tag) {
    ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(s));
    tag.SetTitle("Neuer Titel");
  };
  // A dry run tells how long the new tag with its padding is.
  platform::TMemoryStream dry(original);
  TID3v2Tag sized;
  prepare(dry, sized);
  // After writing, Size() includes the new padding. The second case allows 100 bytes more than
  // that, so the tag goes out whole and the copying of the audio breaks off early.
  ASSERT_EQ(MP3ERR_None, sized.WriteToStream(dry));
  struct Case {
    const char* what;
    size_t budget;  // bytes the stream accepts before its writes fail
    // The code differs by the step that failed, though the audio is kept in both cases.
    TMP3Error result;
  } cases[] = {
      {"while writing the tag", 5, MP3ERR_SWrite},
      {"while copying the audio back", sized.Size() + 100, MP3ERR_FOpenR},
  };
  ASSERT_TRUE(TempFiles().empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The file left by the case before has to go, or the count of one below would fail.
    for (const auto& f : TempFiles()) fs::remove(f);
    TFailingStream s(original, c.budget);
    TID3v2Tag tag;
    prepare(s, tag);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.result, tag.WriteToStream(s));
    std::string report = testing::internal::GetCapturedStderr();
    auto files = TempFiles();
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(audio, testhelpers::ReadBytes(files[0]));
    // The report on stderr must name the file, since that is how a user finds the audio again.
    EXPECT_NE(std::string::npos, report.find(files[0])) << report;
  }
}

TEST_F(TagTest, InPlaceFailureLeavesTheAudioAlone) {
  const Bytes audio = Audio(2000);
  const Bytes tagBytes = Tag(3, ThreeFramesV3(), 500);
  TFailingStream s(Cat({tagBytes, audio}), 20);
  TID3v2Tag tag;
  // The tag has room for 562 bytes and needs 62, so it is written in place. The budget of 20 runs
  // out inside the tag, before any audio, which is why no temporary copy is expected.
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(s));
  EXPECT_EQ(MP3ERR_SWrite, tag.WriteToStream(s));
  EXPECT_EQ(audio, Tail(s, tagBytes.size()));
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(TagTest, RemoveFailureKeepsTheAudioInATemporaryFile) {
  const Bytes audio = Audio(3000);
  TFailingStream s(Cat({Tag(3, ThreeFramesV3(), 40), audio}), 1000);
  TID3v2Tag tag;
  testing::internal::CaptureStderr();
  TMP3Error result = tag.RemoveFromStream(s);
  std::string report = testing::internal::GetCapturedStderr();
  // Removing copies 3000 bytes to the front and breaks off after 1000. The stream's audio is
  // damaged by then, so the temporary file must hold all of it.
  EXPECT_NE(MP3ERR_None, result);
  auto files = TempFiles();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(audio, testhelpers::ReadBytes(files[0]));
  EXPECT_NE(std::string::npos, report.find(files[0])) << report;
}

TEST_F(TagTest, NoTemporaryFolderLeavesTheStreamUnchanged) {
  FEnvironment.Set("TMPDIR", FWork.File("missing"));
  // Five bytes of padding are too few for writing in place (62 + 30 is not below 67), which forces
  // the way through a temporary file.
  const Bytes original = Cat({Tag(3, ThreeFramesV3(), 5), Audio(100)});
  platform::TMemoryStream s(original);
  TID3v2Tag tag;
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(s));
  EXPECT_EQ(MP3ERR_FOpenCrt, tag.WriteToStream(s));
  EXPECT_EQ(MP3ERR_FOpenCrt, tag.RemoveFromStream(s));
  // One comparison covers both calls: the failure to create the file has to come before the first
  // change to the stream.
  EXPECT_EQ(original, s.Bytes());
}

// ------------------------------------------------------------------ files and clusters

TEST_F(TagTest, ClusteredPaddingSize) {
  const std::string file = FWork.File("x.mp3");
  testhelpers::WriteBytes(file, {1});
  // The file has to exist before its cluster size is asked for. That size depends on the file
  // system, so the expectations below are worked out from it.
  const uint32_t cluster = platform::ClusterSize(file);
  ASSERT_GT(cluster, 0u);
  struct Case {
    std::string name;
    bool clustered;
    uint64_t total;
    // Bytes missing to the next cluster boundary, or a whole cluster when the total is on one:
    // 5000 needs 1144 to reach 6144. Without a name, or with `clustered` off, 2048 is used.
    uint32_t expected;
  } cases[] = {
      {"", true, 0, 2048},
      {"", true, 2047, 1},
      {"", true, 2048, 2048},
      {"", true, 5000, 1144},
      {file, false, 5000, 1144},
      {file, true, 0, cluster},
      {file, true, cluster - 1, 1},
      {file, true, 3ull * cluster, cluster},
      {file, true, 3ull * cluster + 5, cluster - 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, TID3v2Tag::ClusteredPaddingSize(c.name, c.clustered, c.total))
        << c.name << " " << c.clustered << " " << c.total;
}

TEST_F(TagTest, WriteToFilePadsToTheFileSystemsClusters) {
  const std::string path = FWork.File("song.mp3");
  for (bool withV1 : {false, true}) {
    SCOPED_TRACE(withV1);
    const Bytes audio = Audio(9000, withV1);
    testhelpers::WriteBytes(path, Cat({Tag(3, ThreeFramesV3(), 10), audio}));
    TID3v2Tag tag;
    ASSERT_EQ(MP3ERR_None, tag.ReadFromFile(path));
    ASSERT_EQ(MP3ERR_None, tag.WriteToFile(path));
    const uint64_t cluster = platform::ClusterSize(path);
    const uint64_t length = static_cast<uint64_t>(fs::file_size(path));
    // The finished file, with 128 bytes kept free if it has no ID3v1 tag yet, must fill whole
    // clusters, so that adding one later takes no further cluster.
    EXPECT_EQ(0u, (length + (withV1 ? 0 : 128)) % cluster);
    EXPECT_EQ(tag.Size() + audio.size(), length);
    const Bytes file = testhelpers::ReadBytes(path);
    EXPECT_EQ(audio, Bytes(file.begin() + tag.Size(), file.end()));
    EXPECT_EQ(path, tag.Filename());
  }
}

TEST_F(TagTest, FileOperationsReportTheirOwnCodes) {
  TID3v2Tag tag;
  const std::string missing = FWork.File("missing.mp3");
  EXPECT_EQ(MP3ERR_NoFile, tag.ReadFromFile(missing));
  EXPECT_EQ(MP3ERR_NoFile, tag.WriteToFile(missing));
  EXPECT_EQ(MP3ERR_NoFile, tag.RemoveFromFile(missing));
  // A folder counts as no file at all, not as one that fails to open.
  EXPECT_EQ(MP3ERR_NoFile, tag.ReadFromFile(FWork.Folder()));

  // A socket is a file that cannot be opened, even by root.
  const std::string socket = FWork.File("sock");
  // Binding creates the socket's entry in the folder, and it stays after Python has ended. Unix
  // limits such paths to about a hundred bytes, so a very long temporary path makes this step
  // fail.
  ASSERT_EQ(0, testhelpers::RunPython(
                   "import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])", {socket})
                   .status);
  ASSERT_TRUE(platform::FileExists(socket));
  EXPECT_EQ(MP3ERR_FOpenR, tag.ReadFromFile(socket));
  // Writing and removing open the file for both reading and writing, hence another code than for a
  // plain read.
  EXPECT_EQ(MP3ERR_FOpenRW, tag.WriteToFile(socket));
  EXPECT_EQ(MP3ERR_FOpenRW, tag.RemoveFromFile(socket));

  const std::string plain = FWork.File("plain.mp3");
  testhelpers::WriteBytes(plain, Audio(300));
  EXPECT_EQ(ID3ERR_NoTag, tag.RemoveFromFile(plain));
  EXPECT_EQ(ID3ERR_NoTag, tag.ReadFromFile(plain));
  // The file name is kept even though the read found no tag in it.
  EXPECT_EQ(plain, tag.Filename());
}

/*
 * Tests the ID3v1 tag class against memory streams, real files and other taggers. Tag blocks are
 * laid out byte by byte by a helper that does not use the class, so reading is checked against
 * known bytes and writing by looking at the last 128 bytes of the stream. A stream subclass that
 * fails on demand covers the error results, and a fixture with a temporary folder covers the file
 * operations. Files that may not be opened are tested by a copy of this program run as another
 * user. The last tests exchange tags with the id3v2 tool and with mutagen.
 */
#include "id3/id3v1_tag.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"

namespace rillwerk {
namespace {

namespace fs = std::filesystem;
using ByteVec = std::vector<uint8_t>;

// Longer than a tag, so a stream of audio alone passes the size check and is judged by its missing
// marker.
constexpr size_t kAudioBytes = 300;

// A stand-in for audio data: anything but a tag.
ByteVec Audio() { return ByteVec(kAudioBytes, 0x55); }

// A tag block with the given texts at their places (no terminators).
struct TBlockFields {
  std::string title{}, artist{}, album{}, year{}, comment{};
  int byte125 = 0, byte126 = 0, genre = 0;
};

// Texts are copied without a length check, so the caller keeps each within its field. The member
// order of TBlockFields matters too, since the tests fill it by position: the last three numbers
// are byte 125, byte 126 and the genre.
ByteVec Block(const TBlockFields& fields) {
  ByteVec block(128, 0);
  auto put = [&](size_t at, const std::string& text) {
    std::copy(text.begin(), text.end(), block.begin() + at);
  };
  put(0, "TAG");
  put(3, fields.title);
  put(33, fields.artist);
  put(63, fields.album);
  put(93, fields.year);
  put(97, fields.comment);
  // Set after the comment, so they replace bytes 29 and 30 of a full-length one.
  block[125] = static_cast<uint8_t>(fields.byte125);
  block[126] = static_cast<uint8_t>(fields.byte126);
  block[127] = static_cast<uint8_t>(fields.genre);
  return block;
}

platform::TMemoryStream StreamWith(const ByteVec& tail) {
  ByteVec all = Audio();
  all.insert(all.end(), tail.begin(), tail.end());
  return platform::TMemoryStream(all);
}

ByteVec LastBlock(const platform::TMemoryStream& stream) {
  const ByteVec& all = stream.Bytes();
  return ByteVec(all.end() - 128, all.end());
}

// Keeps NUL bytes, so comparisons with its result cover the padding of a field too.
std::string Text(const ByteVec& block, size_t at, size_t length) {
  return std::string(block.begin() + at, block.begin() + at + length);
}

TEST(ID3v1TagTest, StreamWithoutTagGivesNoTagAndClearedFields) {
  platform::TMemoryStream stream(Audio());
  TID3v1Tag tag;
  EXPECT_EQ(ID3ERR_NoTag, tag.ReadFromStream(stream));
  EXPECT_FALSE(tag.Exists());
  EXPECT_FALSE(tag.TagExists());
  EXPECT_EQ("", tag.Title());
  EXPECT_EQ("", tag.Artist());
  EXPECT_EQ("", tag.Album());
  EXPECT_EQ("", tag.Comment());
  EXPECT_EQ("0", tag.Track());
  EXPECT_EQ("", tag.Genre());
  // The year is handed out untrimmed, so its four cleared bytes show as NULs where the texts above
  // come out empty.
  EXPECT_EQ(std::string(4, '\0'), tag.Year());
}

TEST(ID3v1TagTest, TagMadeFromNothingIsWrittenWithoutAGenre) {
  TID3v1Tag made;
  made.SetTitle("T");
  platform::TMemoryStream stream(Audio());
  ASSERT_EQ(MP3ERR_None, made.WriteToStream(stream));
  // 255 at byte 127 is the value for no genre; a 0 there would claim Blues.
  EXPECT_EQ(255, LastBlock(stream)[127]);

  // Nor does a tag emptied by a read that found none.
  TID3v1Tag read;
  platform::TMemoryStream rock = StreamWith(Block({"", "", "", "", "", 0, 0, 17}));
  // Loads genre 17 first, so that the 255 written below can only come from the clearing in the
  // second read.
  ASSERT_EQ(MP3ERR_None, read.ReadFromStream(rock));
  platform::TMemoryStream none(Audio());
  ASSERT_EQ(ID3ERR_NoTag, read.ReadFromStream(none));
  ASSERT_EQ(MP3ERR_None, read.WriteToStream(none));
  EXPECT_EQ(255, LastBlock(none)[127]);
}

TEST(ID3v1TagTest, MarkerIsCaseSensitive) {
  ByteVec block = Block({"Title"});
  // One changed letter in the marker is enough for the block to count as audio.
  block[0] = 't';
  platform::TMemoryStream stream = StreamWith(block);
  TID3v1Tag tag;
  EXPECT_EQ(ID3ERR_NoTag, tag.ReadFromStream(stream));
}

TEST(ID3v1TagTest, FailedReadLeavesNothingOfAnEarlierTag) {
  TID3v1Tag tag;
  // The zero at 125 and the 3 at 126 also give this tag a track, so the checks below see text,
  // track and genre disappear.
  platform::TMemoryStream tagged = StreamWith(Block({"Old", "Artist", "", "", "", 0, 3, 17}));
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(tagged));
  ASSERT_EQ("Old", tag.Title());

  // One byte short of a tag: the size alone decides, and the result is a read error instead of "no
  // tag".
  platform::TMemoryStream tooShort(ByteVec(127, 'x'));
  EXPECT_EQ(MP3ERR_SRead, tag.ReadFromStream(tooShort));
  EXPECT_FALSE(tag.Exists());
  EXPECT_EQ("", tag.Title());
  EXPECT_EQ("0", tag.Track());
  EXPECT_EQ("", tag.Genre());

  platform::TMemoryStream empty;
  EXPECT_EQ(MP3ERR_SRead, tag.ReadFromStream(empty));
}

TEST(ID3v1TagTest, ReadsEveryField) {
  platform::TMemoryStream stream =
      StreamWith(Block({"Title", "Artist", "Album", "1999", "Comment", 0, 12, 17}));
  TID3v1Tag tag;
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(stream));
  EXPECT_TRUE(tag.Exists());
  EXPECT_EQ("Title", tag.Title());
  EXPECT_EQ("Artist", tag.Artist());
  EXPECT_EQ("Album", tag.Album());
  EXPECT_EQ("1999", tag.Year());
  EXPECT_EQ("Comment", tag.Comment());
  EXPECT_EQ("12", tag.Track());
  EXPECT_EQ("Rock", tag.Genre());
}

TEST(ID3v1TagTest, Version11OnlyWithZeroAt125AndTrackAt126) {
  const std::string longComment = "abcdefghijklmnopqrstuvwxyz1234";  // 30 bytes
  struct Case {
    int byte125, byte126;
    int version;
    const char* track;
    std::string comment;
  };
  // The comment has 30 bytes, and bytes 125 and 126 replace its last two. '5' and 'x' therefore
  // read back as its end, while a zero there is trailing padding that trimming removes.
  const Case cases[] = {
      {0, 7, 1, "7", longComment.substr(0, 28)},
      {0, 0, 0, "0", longComment.substr(0, 28)},  // both zero: v1.0, comment ends early
      {'5', 'x', 0, "0", longComment.substr(0, 28) + "5x"},
      {'5', 0, 0, "0", longComment.substr(0, 28) + "5"},
  };
  for (const Case& c : cases) {
    TBlockFields fields{"", "", "", "", longComment, c.byte125, c.byte126, 0};
    ByteVec block = Block(fields);
    // Block() writes the comment first; bytes 125/126 overwrite its end.
    platform::TMemoryStream stream = StreamWith(block);
    TID3v1Tag tag;
    ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(stream));
    SCOPED_TRACE(testing::Message() << c.byte125 << "/" << c.byte126);
    EXPECT_EQ(c.version, tag.Version());
    EXPECT_EQ(c.track, tag.Track());
    EXPECT_EQ(c.comment, tag.Comment());
  }
}

TEST(ID3v1TagTest, TextIsTrimmedOfBlanksAndControlsAtBothEndsOnly) {
  struct Case {
    std::string stored;
    std::string read;
  };
  // The NUL inside "Ab\0cd" stays, although the NULs that fill the field behind it are trimmed;
  // the explicit length keeps the literal from ending at it.
  const Case cases[] = {
      {"Abcd" + std::string(26, ' '), "Abcd"},
      {"\t\x01  Abcd \x1f", "Abcd"},
      {std::string("Ab\0cd", 5), std::string("Ab\0cd", 5)},
      {std::string(30, ' '), ""},
  };
  for (const Case& c : cases) {
    platform::TMemoryStream stream = StreamWith(Block({c.stored}));
    TID3v1Tag tag;
    ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(stream));
    EXPECT_EQ(c.read, tag.Title());
  }
}

TEST(ID3v1TagTest, GenreByteReadsAsNameOnlyUpTo125) {
  struct Case {
    int byte;
    const char* name;
  };
  // 125 is the last number with a name here; 126 and 147 lie within the list of 148 names but
  // beyond the ID3v1 range.
  for (const Case& c : {Case{0, "Blues"}, Case{17, "Rock"}, Case{125, "Dance Hall"}, Case{126, ""},
                        Case{147, ""}, Case{255, ""}}) {
    platform::TMemoryStream stream = StreamWith(Block({"", "", "", "", "", 0, 0, c.byte}));
    TID3v1Tag tag;
    ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(stream));
    EXPECT_EQ(c.name, tag.Genre()) << c.byte;
  }
}

TEST(ID3v1TagTest, GenreNameIsStoredAsItsNumberOr255) {
  struct Case {
    const char* name;
    int byte;
  };
  // Case does not matter, and 125 is the highest number stored. Names that are unknown or numbered
  // higher, and the empty name, become 255.
  for (const Case& c :
       {Case{"blues", 0}, Case{"BLUES", 0}, Case{"dance hall", 125}, Case{"Goa", 255},
        Case{"Synthpop", 255}, Case{"Polka Metal", 255}, Case{"", 255}}) {
    TID3v1Tag tag;
    tag.SetGenre(c.name);
    platform::TMemoryStream stream(Audio());
    ASSERT_EQ(MP3ERR_None, tag.WriteToStream(stream));
    EXPECT_EQ(c.byte, LastBlock(stream)[127]) << c.name;
  }
}

TEST(ID3v1TagTest, TrackTextDecidesTrackByteAndLayout) {
  const std::string comment(30, 'c');
  struct Case {
    const char* text;
    int byte;
  };
  // Only the low 8 bits are kept: 300 - 256 = 44, 256 gives 0 and -1 gives 255. Text that is not
  // wholly a number gives 0, as does a number too large for 32 bits, and blanks count as foreign
  // text.
  for (const Case& c : {Case{"7", 7}, Case{"300", 44}, Case{"+3", 3}, Case{"256", 0},
                        Case{"-1", 255}, Case{"abc", 0}, Case{"12x", 0}, Case{" 5", 0},
                        Case{"+-5", 0}, Case{"", 0}, Case{"99999999999", 0},
                        // With the count of tracks, as ID3v2 tags hold it.
                        Case{"4/12", 4}, Case{"300/400", 44}, Case{"+4/12", 4}, Case{"4/", 0},
                        Case{"/12", 0}, Case{"4/x", 0}, Case{"4/12/13", 0}, Case{"4 /12", 0}}) {
    TID3v1Tag tag;
    tag.SetComment(comment);
    tag.SetTrack(c.text);
    EXPECT_EQ(std::to_string(c.byte), tag.Track()) << c.text;
    platform::TMemoryStream stream(Audio());
    ASSERT_EQ(MP3ERR_None, tag.WriteToStream(stream));
    const ByteVec block = LastBlock(stream);
    if (c.byte == 0) {  // ID3v1.0: the comment keeps all 30 bytes
      EXPECT_EQ(comment, Text(block, 97, 30)) << c.text;
    } else {
      // A track takes bytes 125 and 126, so two bytes of the comment are lost in the stream,
      // though the object keeps all 30.
      EXPECT_EQ(comment.substr(0, 28), Text(block, 97, 28)) << c.text;
      EXPECT_EQ(0, block[125]) << c.text;
      EXPECT_EQ(c.byte, block[126]) << c.text;
    }
  }
}

TEST(ID3v1TagTest, Version11TagWithTrackClearedIsWrittenAsVersion10) {
  platform::TMemoryStream stream =
      StreamWith(Block({"T", "", "", "", "28 bytes of comment go here.", 0, 9, 3}));
  TID3v1Tag tag;
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(stream));
  ASSERT_EQ(1, tag.Version());
  tag.SetTrack("0");
  // 29 bytes fit only when the layout without a track is written; the one with a track would cut
  // the text to 28.
  tag.SetComment("A comment that is thirty long");  // 29
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(stream));
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(stream));
  EXPECT_EQ(0, tag.Version());
  EXPECT_EQ("A comment that is thirty long", tag.Comment());
}

TEST(ID3v1TagTest, WriteAppendsOnceThenOverwrites) {
  platform::TMemoryStream stream(Audio());
  TID3v1Tag tag;
  tag.SetTitle("First");
  tag.SetArtist("Artist");
  tag.SetAlbum("Album");
  tag.SetYear("2001");
  tag.SetComment("Note");
  tag.SetTrack("4");
  tag.SetGenre("Jazz");
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(stream));
  EXPECT_EQ(kAudioBytes + 128, stream.Bytes().size());
  EXPECT_EQ(Audio(), ByteVec(stream.Bytes().begin(), stream.Bytes().begin() + kAudioBytes));

  tag.SetTitle("Second");
  // The stream now ends in a tag, so this write must replace it; the size stays at 300 + 128 =
  // 428.
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(stream));
  EXPECT_EQ(kAudioBytes + 128, stream.Bytes().size());

  TID3v1Tag read;
  ASSERT_EQ(MP3ERR_None, read.ReadFromStream(stream));
  EXPECT_EQ("Second", read.Title());
  EXPECT_EQ("Artist", read.Artist());
  EXPECT_EQ("Album", read.Album());
  EXPECT_EQ("2001", read.Year());
  EXPECT_EQ("Note", read.Comment());
  EXPECT_EQ("4", read.Track());
  EXPECT_EQ("Jazz", read.Genre());
  EXPECT_EQ(1, read.Version());
}

TEST(ID3v1TagTest, WriteToStreamShorterThanATagAppends) {
  // It begins like a tag but has only five bytes, so it cannot hold one and the block goes behind
  // it: 5 + 128 = 133.
  platform::TMemoryStream stream(ByteVec{'T', 'A', 'G', 1, 2});
  TID3v1Tag tag;
  tag.SetTitle("X");
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(stream));
  EXPECT_EQ(5u + 128, stream.Bytes().size());
}

TEST(ID3v1TagTest, TextIsWrittenInWindows1252CutAt30Bytes) {
  TID3v1Tag tag;
  tag.SetTitle("Grüße aus Köln");
  tag.SetArtist(std::string(40, 'a'));
  tag.SetAlbum("Ωmega €");  // no Omega in Windows-1252
  platform::TMemoryStream stream;
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(stream));
  const ByteVec block = LastBlock(stream);
  // The literal is split because a hex escape takes every hex digit that follows, and the 'e'
  // after \xDF would be one. The text has 14 bytes, and 16 NULs fill the field.
  EXPECT_EQ(std::string("Gr\xFC\xDF"
                        "e aus K\xF6ln") +
                std::string(16, '\0'),
            Text(block, 3, 30));
  EXPECT_EQ(std::string(30, 'a'), Text(block, 33, 30));
  EXPECT_EQ(std::string("?mega \x80") + std::string(23, '\0'), Text(block, 63, 30));
  EXPECT_EQ("Grüße aus Köln", tag.Title());
  // The object holds converted bytes, so the Omega is lost as soon as it is set, not only in the
  // stream.
  EXPECT_EQ("?mega €", tag.Album());
}

TEST(ID3v1TagTest, YearIsKeptAsBytes) {
  TID3v1Tag tag;
  tag.SetYear("20245");
  EXPECT_EQ("2024", tag.Year());
  // A short year keeps its own length in the object; the padding to four bytes appears only in the
  // written block.
  tag.SetYear("99");
  EXPECT_EQ("99", tag.Year());
  platform::TMemoryStream stream;
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(stream));
  EXPECT_EQ(std::string("99\0\0", 4), Text(LastBlock(stream), 93, 4));

  platform::TMemoryStream raw = StreamWith(Block({"", "", "", std::string("1\0 9", 4)}));
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(raw));
  // Neither NUL nor blank is trimmed or replaced: the year bypasses the text conversion.
  EXPECT_EQ(std::string("1\0 9", 4), tag.Year());
}

TEST(ID3v1TagTest, CodePageIsUsedOnlyWithAutoCorrect) {
  const TCodePage cyrillic{"Cyrillic", 1251, 3};
  // The same two bytes are "Àá" in Windows-1252 and "Аб" in Windows-1251, which shows which code
  // page was used.
  platform::TMemoryStream stream = StreamWith(Block({"\xC0\xE1"}));
  TID3v1Tag tag;
  EXPECT_EQ(0u, tag.CharCode().CodePage);
  EXPECT_EQ("System default", tag.CharCode().Description);
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(stream));
  EXPECT_EQ("Àá", tag.Title());

  tag.SetCharCode(cyrillic);
  // The code page alone changes nothing until the switch is on. No new read is needed after that,
  // since the object keeps the raw bytes.
  EXPECT_EQ("Àá", tag.Title());
  tag.SetAutoCorrectCodepage(true);
  EXPECT_EQ("Аб", tag.Title());

  // Read again: the code-page settings survive the clearing.
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(stream));
  EXPECT_EQ("Аб", tag.Title());
  EXPECT_TRUE(tag.AutoCorrectCodepage());

  tag.SetArtist("Жук");
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(stream));
  EXPECT_EQ(std::string("\xC6\xF3\xEA") + std::string(27, '\0'), Text(LastBlock(stream), 33, 30));

  // 99999 is no code page that converts, so reading and writing both fall back to the system's.
  tag.SetCharCode({"Unknown", 99999, 0});
  EXPECT_EQ("Àá", tag.Title());
  tag.SetArtist("Äb");
  ASSERT_EQ(MP3ERR_None, tag.WriteToStream(stream));
  EXPECT_EQ(std::string("\xC4"
                        "b") +
                std::string(28, '\0'),
            Text(LastBlock(stream), 33, 30));
}

TEST(ID3v1TagTest, RemoveCutsExactlyTheTag) {
  platform::TMemoryStream stream = StreamWith(Block({"Gone"}));
  TID3v1Tag tag;
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(stream));
  EXPECT_EQ(MP3ERR_None, tag.RemoveFromStream(stream));
  EXPECT_EQ(Audio(), stream.Bytes());
  EXPECT_EQ("Gone", tag.Title());  // the object keeps what it read
  EXPECT_EQ(ID3ERR_NoTag, tag.RemoveFromStream(stream));
  EXPECT_EQ(Audio(), stream.Bytes());

  // Just the marker: too short for a tag, which removal reports as no tag, where reading reports a
  // read error.
  platform::TMemoryStream tiny(ByteVec{'T', 'A', 'G'});
  EXPECT_EQ(ID3ERR_NoTag, tag.RemoveFromStream(tiny));
  EXPECT_EQ(3u, tiny.Bytes().size());
}

// A memory stream that can be told to fail in the ways a device fails.
class TFaultyStream : public platform::TMemoryStream {
 public:
  // The fault is fixed at construction, and each of the three affects one method; the others
  // behave as in the base class.
  enum class TFault { kThrowOnRead, kShortWrite, kNoTruncate };
  TFaultyStream(ByteVec bytes, TFault fault)
      : platform::TMemoryStream(std::move(bytes)), FFault(fault) {}

  size_t Read(void* buffer, size_t count) override {
    if (FFault == TFault::kThrowOnRead) throw platform::EStreamError("device gone");
    return platform::TMemoryStream::Read(buffer, count);
  }
  size_t Write(const void* buffer, size_t count) override {
    // Half of the block goes out, 64 of 128 bytes, and the count returned says so, which is how
    // the tag code can tell.
    if (FFault == TFault::kShortWrite) return platform::TMemoryStream::Write(buffer, count / 2);
    return platform::TMemoryStream::Write(buffer, count);
  }
  bool TruncateHere() override {
    // Returns without touching the bytes, so the tag must still be there afterwards.
    return FFault == TFault::kNoTruncate ? false : platform::TMemoryStream::TruncateHere();
  }

 private:
  TFault FFault;
};

TEST(ID3v1TagTest, StreamErrorIsReportedAndGivesUnclassified) {
  if (testhelpers::kUnderWindows)
    GTEST_SKIP() << "a tag error is a message box on Windows, not a line on standard error";
  using TFault = TFaultyStream::TFault;
  TID3v1Tag tag;
  platform::TMemoryStream good = StreamWith(Block({"Before"}));
  // A tag is loaded first, so that the empty title at the end shows that the failed read cleared
  // it.
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(good));

  TFaultyStream failing(StreamWith(Block({"T"})).Bytes(), TFault::kThrowOnRead);
  // Capturing starts before the first failing call and ends after the last, so their reports land
  // in it.
  testing::internal::CaptureStderr();
  EXPECT_EQ(ID3ERR_Unclassified, tag.ReadFromStream(failing));
  EXPECT_EQ(ID3ERR_Unclassified, tag.WriteToStream(failing));
  EXPECT_EQ(ID3ERR_Unclassified, tag.RemoveFromStream(failing));
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, report.find("Error: device gone")) << report;
  EXPECT_FALSE(tag.Exists());
  EXPECT_EQ("", tag.Title());
}

TEST(ID3v1TagTest, IncompleteWriteAndImpossibleCutAreFailures) {
  using TFault = TFaultyStream::TFault;
  TID3v1Tag tag;
  TFaultyStream shortWrite(Audio(), TFault::kShortWrite);
  EXPECT_EQ(MP3ERR_SWrite, tag.WriteToStream(shortWrite));

  TFaultyStream noCut(StreamWith(Block({"Stays"})).Bytes(), TFault::kNoTruncate);
  EXPECT_EQ(MP3ERR_SWrite, tag.RemoveFromStream(noCut));
  EXPECT_EQ(kAudioBytes + 128, noCut.Bytes().size());
}

// Files ---------------------------------------------------------------------

class ID3v1FileTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return FFolder.File(name); }

  static void WriteFile(const std::string& path, const ByteVec& bytes) {
    testhelpers::WriteBytes(path, bytes);
  }
  static ByteVec ReadFile(const std::string& path) { return testhelpers::ReadBytes(path); }

  testhelpers::TTempFolder FFolder{"id3v1_test"};
};

TEST_F(ID3v1FileTest, MissingFileGivesNoFileAndIsNotCreated) {
  const std::string missing = Path("missing.mp3");
  TID3v1Tag tag;
  tag.SetTitle("Title");
  EXPECT_EQ(MP3ERR_NoFile, tag.ReadFromFile(missing));
  EXPECT_EQ(MP3ERR_NoFile, tag.WriteToFile(missing));
  EXPECT_EQ(MP3ERR_NoFile, tag.RemoveFromFile(missing));
  EXPECT_FALSE(fs::exists(missing));
  // A folder is not a file either.
  EXPECT_EQ(MP3ERR_NoFile, tag.WriteToFile(FFolder.Path()));
}

TEST_F(ID3v1FileTest, WriteReadRemoveOnAFile) {
  const std::string file = Path("song.mp3");
  WriteFile(file, Audio());
  TID3v1Tag tag;
  EXPECT_EQ(ID3ERR_NoTag, tag.ReadFromFile(file));
  tag.SetTitle("Auf der Datei");
  tag.SetTrack("2");
  ASSERT_EQ(MP3ERR_None, tag.WriteToFile(file));
  // The second write must find the first tag and replace it, or the file would grow by another 128
  // bytes.
  ASSERT_EQ(MP3ERR_None, tag.WriteToFile(file));
  EXPECT_EQ(kAudioBytes + 128, fs::file_size(file));

  TID3v1Tag read;
  ASSERT_EQ(MP3ERR_None, read.ReadFromFile(file));
  EXPECT_EQ("Auf der Datei", read.Title());
  EXPECT_EQ("2", read.Track());

  EXPECT_EQ(MP3ERR_None, read.RemoveFromFile(file));
  EXPECT_EQ(Audio(), ReadFile(file));
  EXPECT_EQ(ID3ERR_NoTag, read.RemoveFromFile(file));
}

// Run only as an unprivileged user by the test below: files it may not open.
TEST(ID3v1UnprivilegedTest, DISABLED_FilesThatCannotBeOpened) {
  // Both variables are set by the test that starts this one. The check below stops the test when
  // one is unset, before a null pointer could become a file name.
  const char* unreadable = std::getenv("ID3V1_UNREADABLE");
  const char* readOnly = std::getenv("ID3V1_READONLY");
  ASSERT_TRUE(unreadable && readOnly);
  TID3v1Tag tag;
  EXPECT_EQ(MP3ERR_FOpenR, tag.ReadFromFile(unreadable));
  EXPECT_EQ(MP3ERR_FOpenRW, tag.WriteToFile(unreadable));
  // Reading asks for read access only and succeeds; writing and removing open the file for both
  // and are refused.
  EXPECT_EQ(MP3ERR_None, tag.ReadFromFile(readOnly));
  EXPECT_EQ(MP3ERR_FOpenRW, tag.WriteToFile(readOnly));
  EXPECT_EQ(MP3ERR_FOpenRW, tag.RemoveFromFile(readOnly));
}

TEST_F(ID3v1FileTest, FilesThatCannotBeOpenedGiveOpenErrors) {
  if (testhelpers::kUnderWindows) GTEST_SKIP() << "runs itself as an unprivileged Linux user";
  // Root opens every file, so the subject runs as nobody: a copy of this
  // test program, in a folder nobody can reach.
  fs::permissions(FFolder.Path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
  const std::string program = Path("id3_tests");
  // /proc/self/exe is a link to the running program; it is resolved so that the program itself is
  // copied.
  fs::copy_file(fs::read_symlink("/proc/self/exe"), program);
  fs::permissions(program, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const std::string unreadable = Path("unreadable.mp3");
  const std::string readOnly = Path("readonly.mp3");
  WriteFile(unreadable, StreamWith(Block({"Secret"})).Bytes());
  WriteFile(readOnly, StreamWith(Block({"Fixed"})).Bytes());
  fs::permissions(unreadable, fs::perms::none);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::others_read);

  const testhelpers::TToolRun run = testhelpers::RunSelfAsNobody(
      program, "ID3v1UnprivilegedTest.*",
      {{"ID3V1_UNREADABLE", unreadable}, {"ID3V1_READONLY", readOnly}});
  EXPECT_EQ(0, run.status) << run.out;
  // An exit status of 0 could also mean that the filter matched no test, so the count of passed
  // tests is checked as well.
  EXPECT_NE(std::string::npos, run.out.find("[  PASSED  ] 1 test")) << run.out;
  EXPECT_EQ(StreamWith(Block({"Fixed"})).Bytes(), ReadFile(readOnly));
  EXPECT_EQ(StreamWith(Block({"Secret"})).Bytes(), ReadFile(unreadable));
}

// Other taggers -------------------------------------------------------------

TEST_F(ID3v1FileTest, ReadsTheTagTheId3v2ToolWrites) {
  if (testhelpers::kUnderWindows)
    GTEST_SKIP() << "the id3v2 tool is a Linux program, run through a shell";
  const std::string file = Path("peer.mp3");
  WriteFile(file, Audio());
  // -1 makes the tool write only the ID3v1 tag. Genre 125 is the highest number this class gives a
  // name to.
  ASSERT_EQ(0, testhelpers::RunTool({"env", "LC_ALL=C.UTF-8", "id3v2", "-1", "-t", "Wärme", "-a",
                                     "Die Ärzte", "-A", "Größte Hits", "-y", "1998", "-T", "11",
                                     "-g", "125", "-c", "Schön laut", file})
                   .status);
  TID3v1Tag tag;
  ASSERT_EQ(MP3ERR_None, tag.ReadFromFile(file));
  EXPECT_EQ("Wärme", tag.Title());
  EXPECT_EQ("Die Ärzte", tag.Artist());
  EXPECT_EQ("Größte Hits", tag.Album());
  EXPECT_EQ("1998", tag.Year());
  EXPECT_EQ("11", tag.Track());
  EXPECT_EQ("Dance Hall", tag.Genre());
  EXPECT_EQ("Schön laut", tag.Comment());
  EXPECT_EQ(1, tag.Version());
}

TEST_F(ID3v1FileTest, ReadsTheTagMutagenMakes) {
  if (testhelpers::kUnderWindows) GTEST_SKIP() << "mutagen is run through a shell";
  const std::string file = Path("peer.mp3");
  WriteFile(file, Audio());
  // The script appends mutagen's block to the audio (mode 'ab'), so the file then ends in a tag.
  ASSERT_EQ(0, testhelpers::RunPython(
                   "import sys, mutagen.id3 as m\n"
                   "f = {'TIT2': m.TIT2(text=['Übermut']), 'TPE1': m.TPE1(text=['Jürgen']),\n"
                   "     'TALB': m.TALB(text=['Straße']), 'TDRC': m.TDRC(text=['2003']),\n"
                   "     'COMM': m.COMM(lang='eng', desc='', text=['ganz schön']),\n"
                   "     'TRCK': m.TRCK(text=['5']), 'TCON': m.TCON(text=['Jazz'])}\n"
                   "open(sys.argv[1], 'ab').write(m.MakeID3v1(f))",
                   {file})
                   .status);
  TID3v1Tag tag;
  ASSERT_EQ(MP3ERR_None, tag.ReadFromFile(file));
  EXPECT_EQ("Übermut", tag.Title());
  EXPECT_EQ("Jürgen", tag.Artist());
  EXPECT_EQ("Straße", tag.Album());
  EXPECT_EQ("2003", tag.Year());
  EXPECT_EQ("ganz schön", tag.Comment());
  EXPECT_EQ("5", tag.Track());
  EXPECT_EQ("Jazz", tag.Genre());
}

TEST_F(ID3v1FileTest, MutagenReadsTheTagWeWrite) {
  if (testhelpers::kUnderWindows) GTEST_SKIP() << "mutagen is run through a shell";
  const std::string file = Path("ours.mp3");
  WriteFile(file, Audio());
  TID3v1Tag tag;
  tag.SetTitle("Äpfel und Birnen");
  tag.SetArtist("Björk Guðmundsdóttir");
  tag.SetAlbum("Ça ira");
  tag.SetYear("1987");
  tag.SetComment("Süß");
  tag.SetTrack("9");
  // The lower-case name is looked up without regard to case and stored as 91, the number expected
  // at the end.
  tag.SetGenre("gothic rock");
  ASSERT_EQ(MP3ERR_None, tag.WriteToFile(file));

  // Only the last 128 bytes are given to mutagen, so a tag in the wrong place would not parse. The
  // frames come back one to a line as key=value.
  const testhelpers::TToolRun run = testhelpers::RunPython(
      "import sys, mutagen.id3 as m\n"
      "f = m.ParseID3v1(open(sys.argv[1], 'rb').read()[-128:])\n"
      "for k in sorted(f): sys.stdout.buffer.write((k + '=' + str(f[k]) + '\\n').encode())",
      {file});
  ASSERT_EQ(0, run.status);
  const std::string& output = run.out;
  std::map<std::string, std::string> frames;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // Split at the first '=', so a value may contain more of them.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) frames[line.substr(0, eq)] = line.substr(eq + 1);
  }
  // operator[] makes an empty entry for a frame that is absent, so a missing one shows up as a
  // failed comparison.
  EXPECT_EQ("Äpfel und Birnen", frames["TIT2"]) << output;
  EXPECT_EQ("Björk Guðmundsdóttir", frames["TPE1"]);
  EXPECT_EQ("Ça ira", frames["TALB"]);
  EXPECT_EQ("1987", frames["TDRC"]);
  EXPECT_EQ("Süß", frames["COMM"]);
  EXPECT_EQ("9", frames["TRCK"]);
  EXPECT_EQ("91", frames["TCON"]);  // mutagen gives the number
}

}  // namespace
}  // namespace rillwerk

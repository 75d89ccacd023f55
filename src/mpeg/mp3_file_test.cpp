/*
 * Runs TMP3File against real MP3 files: reading, the fallback between the tags, the search for the
 * first frame, writing and removing by mode, moving, and the version of a new ID3v2 tag. The
 * fixture encodes one stereo and one mono file for the whole suite; the tests work on copies, so
 * these two have to stay unchanged. Outside tools put tags in, or the bytes are altered by hand,
 * and the file is then read through the class. Tests that write mostly read the file back with a
 * second object, so that they see what reached the disk and not what the first object still holds
 * in memory.
 */
#include "mpeg/mp3_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "helpers/audio_fixtures.h"
#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"
#include "id3/id3_bytes.h"

namespace rillwerk {
namespace {

using testhelpers::ReadBytes;
using testhelpers::WriteBytes;

constexpr size_t kTagHeaderSize = 10;
// The size stands in the last four of the ten header bytes, seven bits to a byte.
constexpr size_t kSizeFieldOffset = 6;
constexpr size_t kID3v1Size = 128;

// Audio made once for the suite: two seconds of CBR 128 kbit/s at 44100 Hz,
// without any tag and without a Xing/Info frame, so that the first frame the
// search confirms is the first audio frame.
class MP3FileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // FDir stays null then; no test body uses it, because SetUp skips each test before its body
    // runs.
    if (testhelpers::kUnderWindows) return;  // see SetUp
    FDir = std::make_unique<testhelpers::TTempFolder>();
    ASSERT_TRUE(Encode(FDir->File("stereo.mp3"), 2));
    ASSERT_TRUE(Encode(FDir->File("mono.mp3"), 1));
  }
  void SetUp() override {
    if (testhelpers::kUnderWindows)
      GTEST_SKIP() << "makes its audio with the Linux encoders, run through a shell";
  }
  // Under Windows the pointer is still null and the reset does nothing.
  static void TearDownTestSuite() { FDir.reset(); }

  // True when the encoder returned something; an empty result counts as failure. Turning off the
  // Xing frame and the ID3v2 tag makes the file begin with its first audio frame, which the tests
  // that expect a header at position 0 or right behind a tag rely on.
  static bool Encode(const std::string& path, int channels) {
    return !testhelpers::EncodeWithFfmpeg(
                path, {44100, channels, 2.0},
                {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0"})
                .empty();
  }

  // A fresh copy of one of the suite's audio files.
  static std::string Copy(const std::string& source, const std::string& name) {
    const std::string path = FDir->File(name);
    // Some tests copy to the same name in a loop; without this option the second copy would throw
    // because the file exists.
    std::filesystem::copy_file(FDir->File(source), path,
                               std::filesystem::copy_options::overwrite_existing);
    return path;
  }

  static void Tool(const std::vector<std::string>& args) {
    // A failing ASSERT leaves only this helper: the test is marked as failed but goes on behind
    // the call.
    ASSERT_EQ(testhelpers::RunTool(args).status, 0) << args.front();
  }

  static uint32_t DeclaredTagSize(const std::vector<uint8_t>& bytes) {
    // The field does not count the header itself, hence the ten bytes added: 00 00 02 01 is 2 *
    // 128 + 1 = 257, a tag of 267 bytes. The bytes have to start with an ID3v2 header.
    return DecodeSynchsafe(&bytes[kSizeFieldOffset]) + kTagHeaderSize;
  }

  // The reverse of DeclaredTagSize. Only the four size bytes change, so the tag can be made to
  // claim more or less than it holds. The total must be at least 10, or the unsigned subtraction
  // wraps around.
  static void SetDeclaredTagSize(std::vector<uint8_t>& bytes, uint32_t total) {
    const auto field = EncodeSynchsafe(total - kTagHeaderSize);
    std::copy(field.begin(), field.end(), bytes.begin() + kSizeFieldOffset);
  }

  static bool IsFrameSync(const std::vector<uint8_t>& bytes, int64_t at) {
    // A frame starts with eleven set bits: 0xFF and the top three bits of the next byte, hence the
    // comparison with 0xE0. The range is checked first, the negative case before the cast to an
    // unsigned type.
    return at >= 0 && static_cast<size_t>(at) + 1 < bytes.size() && bytes[at] == 0xFF &&
           bytes[at + 1] >= 0xE0;
  }

  static void ExpectNoAudio(const TMP3File& file, int64_t fileSize) {
    EXPECT_FALSE(file.Valid());
    EXPECT_EQ(file.Bitrate(), 0);
    EXPECT_EQ(file.Samplerate(), 0);
    EXPECT_EQ(file.Duration(), 0);
    EXPECT_EQ(file.Channels(), 0);
    // The size belongs to the file and not to its audio: ClearNumbers leaves it alone, so it is
    // expected even where the read failed.
    EXPECT_EQ(file.FileSize(), fileSize);
  }

  static std::unique_ptr<testhelpers::TTempFolder> FDir;
};

std::unique_ptr<testhelpers::TTempFolder> MP3FileTest::FDir;

TEST_F(MP3FileTest, FileWithoutTagsHasTheClearedFieldValues) {
  const std::string path = Copy("stereo.mp3", "plain.mp3");
  TMP3File file;
  // The result speaks of the ID3v2 tag only, so a sound file without one gives Mp3ERR_NoTag while
  // Valid is true.
  EXPECT_EQ(file.ReadFromFile(path), Mp3ERR_NoTag);
  EXPECT_TRUE(file.Valid());
  EXPECT_EQ(file.Bitrate(), 128);
  EXPECT_EQ(file.Samplerate(), 44100);
  EXPECT_EQ(file.Channels(), 2);
  EXPECT_EQ(file.Duration(), 2);
  EXPECT_EQ(file.Dauer(), 2);
  EXPECT_EQ(file.FileSize(), static_cast<int64_t>(std::filesystem::file_size(path)));
  EXPECT_EQ(file.MpegInfo().FirstHeaderPosition(), 0);
  EXPECT_EQ(file.ID3v1TagSize(), 0u);
  EXPECT_EQ(file.ID3v2TagSize(), 0u);

  EXPECT_EQ(file.Title(), "");
  EXPECT_EQ(file.Artist(), "");
  EXPECT_EQ(file.Album(), "");
  EXPECT_EQ(file.Comment(), "");
  // With no ID3v2 value the getter falls back to the ID3v1 tag, whose cleared track reads "0" even
  // though the file has no such tag.
  EXPECT_EQ(file.Track(), "0");
  EXPECT_EQ(file.Genre(), "");
  // The same fallback hands out the four raw year bytes, so a missing year is four NULs and not an
  // empty string: empty() does not detect it.
  EXPECT_EQ(file.Year(), std::string(4, '\0'));
}

TEST_F(MP3FileTest, SearchStartsBehindTheID3v2Tag) {
  const std::string path = Copy("stereo.mp3", "tagged.mp3");
  Tool({"mid3v2", "-t", "Titel", "-a", "Künstler", "-A", "Album", "-y", "2004", "-T", "7", "-g",
        "Jazz", "-c", ":Kommentar:deu", path});
  TMP3File file;
  EXPECT_EQ(file.ReadFromFile(path), FileErr_None);
  const auto bytes = ReadBytes(path);
  // The expected size is worked out from the raw header bytes, independently of the class. The
  // frame sync found at that offset then shows that the size really reaches to the audio.
  EXPECT_EQ(file.ID3v2TagSize(), DeclaredTagSize(bytes));
  EXPECT_EQ(file.MpegInfo().FirstHeaderPosition(), file.ID3v2TagSize());
  EXPECT_TRUE(IsFrameSync(bytes, file.ID3v2TagSize()));
  EXPECT_TRUE(file.Valid());
  EXPECT_EQ(file.Bitrate(), 128);
  EXPECT_EQ(file.Samplerate(), 44100);

  EXPECT_EQ(file.Title(), "Titel");
  EXPECT_EQ(file.Artist(), "Künstler");
  EXPECT_EQ(file.Album(), "Album");
  EXPECT_EQ(file.Year(), "2004");
  EXPECT_EQ(file.Track(), "7");
  EXPECT_EQ(file.Genre(), "Jazz");
  EXPECT_EQ(file.Comment(), "Kommentar");
}

TEST_F(MP3FileTest, EmptyID3v2FieldsFallBackToID3v1) {
  const std::string path = Copy("stereo.mp3", "both.mp3");
  Tool({"mid3v2", "-t", "Nur im Zweier", path});
  // Writes the ID3v1 tag only. The title is now in both tags with different texts, and the other
  // fields in ID3v1 alone, so each getter shows which tag it took its value from. Genre number 17
  // is Rock.
  Tool({"id3v2", "-1", "-t", "Einser-Titel", "-a", "Einser", "-y", "1999", "-T", "5", "-g", "17",
        path});
  TMP3File file;
  file.ReadFromFile(path);
  ASSERT_TRUE(file.ID3v1Tag().Exists());
  ASSERT_TRUE(file.ID3v2Tag().Exists());
  EXPECT_EQ(file.ID3v1TagSize(), kID3v1Size);
  EXPECT_EQ(file.Title(), "Nur im Zweier");
  EXPECT_EQ(file.Artist(), "Einser");
  EXPECT_EQ(file.Year(), "1999");
  EXPECT_EQ(file.Track(), "5");
  EXPECT_EQ(file.Genre(), "Rock");
  EXPECT_TRUE(file.Valid());
}

TEST_F(MP3FileTest, MonoFileHasOneChannel) {
  TMP3File file;
  file.ReadFromFile(Copy("mono.mp3", "mono-copy.mp3"));
  EXPECT_TRUE(file.Valid());
  // Only the single channel mode gives 1; Read counts every other mode as two channels.
  EXPECT_EQ(file.Channels(), 1);
  EXPECT_EQ(file.Samplerate(), 44100);
}

TEST_F(MP3FileTest, TagDeclaringMoreBytesThanTheFileHoldsGivesNoAudio) {
  const std::string path = Copy("stereo.mp3", "too-long.mp3");
  Tool({"mid3v2", "-t", "Titel", path});
  auto bytes = ReadBytes(path);
  // The tag now claims to end 1000 bytes behind the end of the file.
  SetDeclaredTagSize(bytes, static_cast<uint32_t>(bytes.size()) + 1000);
  WriteBytes(path, bytes);

  TMP3File file;
  EXPECT_EQ(file.ReadFromFile(path), FileErr_FileOpenR);
  // Read takes the file size before it looks at the tags, so the size is right although the read
  // fails.
  ExpectNoAudio(file, static_cast<int64_t>(bytes.size()));
}

TEST_F(MP3FileTest, TagDeclaringFewerBytesIsSearchedFromInside) {
  const std::string path = Copy("stereo.mp3", "too-short.mp3");
  Tool({"mid3v2", "-t", "Ein Titel", "-a", "Ein Künstler", "-A", "Ein Album", path});
  auto bytes = ReadBytes(path);
  // Taken before the field is overwritten: this is where the audio really starts.
  const uint32_t realSize = DeclaredTagSize(bytes);
  // A header of 10 and 14 bytes of body. Read starts the search at offset 24, in the middle of the
  // real tag, and has to pass over the rest of it to find the first frame at realSize.
  SetDeclaredTagSize(bytes, 24);
  WriteBytes(path, bytes);

  TMP3File file;
  file.ReadFromFile(path);
  EXPECT_EQ(file.ID3v2TagSize(), 24u);
  EXPECT_TRUE(file.Valid());
  EXPECT_EQ(file.MpegInfo().FirstHeaderPosition(), realSize);
  EXPECT_EQ(file.Bitrate(), 128);
}

TEST_F(MP3FileTest, JunkBetweenTagAndAudioIsSkipped) {
  const std::string path = Copy("stereo.mp3", "junk.mp3");
  Tool({"mid3v2", "-t", "Titel", path});
  auto bytes = ReadBytes(path);
  const uint32_t tagSize = DeclaredTagSize(bytes);
  // Text, then a lone header of 128 kbit/s at 44100 Hz whose next frame is missing.
  std::vector<uint8_t> junk(3000, 'j');
  // Such a frame is 144 * 128000 / 44100 = 417 bytes long, so the next header would have to stand
  // at 100 + 417 = 517 in the junk, where there is only text.
  const uint8_t fakeHeader[] = {0xFF, 0xFB, 0x90, 0x64};
  std::copy(std::begin(fakeHeader), std::end(fakeHeader), junk.begin() + 100);
  bytes.insert(bytes.begin() + tagSize, junk.begin(), junk.end());
  WriteBytes(path, bytes);

  TMP3File file;
  file.ReadFromFile(path);
  EXPECT_TRUE(file.Valid());
  // The lone header has the bitrate and sample rate of the real audio, so only this position tells
  // whether the search rejected it.
  EXPECT_EQ(file.MpegInfo().FirstHeaderPosition(), tagSize + junk.size());
  EXPECT_EQ(file.Bitrate(), 128);
  EXPECT_EQ(file.Samplerate(), 44100);
}

TEST_F(MP3FileTest, TaggedFileWithoutAudio) {
  const std::string path = FDir->File("no-audio.mp3");
  // No byte is 0xFF, so there is nothing the search could take for a frame.
  WriteBytes(path, std::vector<uint8_t>(20000, 'x'));
  Tool({"mid3v2", "-t", "Stille", path});
  TMP3File file;
  EXPECT_EQ(file.ReadFromFile(path), FileErr_None);
  EXPECT_EQ(file.Title(), "Stille");
  ExpectNoAudio(file, static_cast<int64_t>(std::filesystem::file_size(path)));
}

TEST_F(MP3FileTest, LargePictureInFrontOfTheAudio) {
  const std::string path = Copy("stereo.mp3", "cover.mp3");
  const std::string picture = FDir->File("cover.jpg");
  // 614400 bytes, so the audio lies far behind the head of the file. The JPEG start put in below
  // contains 0xFF 0xE0, which looks like a frame sync; the search does not meet it because it
  // begins behind the tag.
  std::vector<uint8_t> image(600 * 1024);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7919 >> 3);
  // eyeD3 tells the MIME type from the first bytes.
  const uint8_t jpegStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
  std::copy(std::begin(jpegStart), std::end(jpegStart), image.begin());
  WriteBytes(picture, image);
  Tool({"eyeD3", "--quiet", "--add-image", picture + ":FRONT_COVER:Cover", path});

  TMP3File file;
  EXPECT_EQ(file.ReadFromFile(path), FileErr_None);
  EXPECT_GT(file.ID3v2TagSize(), image.size());
  EXPECT_EQ(file.MpegInfo().FirstHeaderPosition(), file.ID3v2TagSize());
  EXPECT_TRUE(file.Valid());
  EXPECT_EQ(file.Bitrate(), 128);
  EXPECT_EQ(file.ID3v2Tag().GetAllPictureFrames().size(), 1u);
}

TEST_F(MP3FileTest, ExistingModeWithoutTagsWritesBoth) {
  const std::string path = Copy("stereo.mp3", "new-tags.mp3");
  const auto before = ReadBytes(path);
  TMP3File file;
  file.ReadFromFile(path);
  file.SetTitle("Neuer Titel");
  // The test leans on the default modes; these two checks stop it with a clear message should the
  // defaults ever change.
  ASSERT_EQ(file.TagWriteMode(), id3_existing);
  ASSERT_EQ(file.TagDefaultMode(), id3_def_both);
  EXPECT_EQ(file.WriteToFile(path), FileErr_None);

  // Another library reads the title, so a mistake shared by this code's writer and reader would
  // not go unnoticed.
  const std::string title =
      testhelpers::RunPython(
          "import sys, mutagen.id3\nprint(mutagen.id3.ID3(sys.argv[1])['TIT2'].text[0], end='')",
          {path})
          .out;
  EXPECT_EQ(title, "Neuer Titel");

  TMP3File again;
  again.ReadFromFile(path);
  EXPECT_TRUE(again.ID3v1Tag().Exists());
  EXPECT_TRUE(again.ID3v2Tag().Exists());
  EXPECT_EQ(again.ID3v1Tag().Title(), "Neuer Titel");
  EXPECT_TRUE(again.Valid());
  // The audio stands unchanged between the two tags.
  const auto after = ReadBytes(path);
  // Has to hold before the comparison below, which reads before.size() bytes from behind the ID3v2
  // tag without checking the end of the new file.
  ASSERT_EQ(after.size(), again.ID3v2TagSize() + before.size() + kID3v1Size);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin() + again.ID3v2TagSize()));
}

TEST_F(MP3FileTest, ExistingModeWritesOnlyTheTagsThatArePresent) {
  const std::string path = Copy("stereo.mp3", "only-v1.mp3");
  Tool({"id3v2", "-1", "-t", "Alt", path});
  TMP3File file;
  file.ReadFromFile(path);
  ASSERT_TRUE(file.ID3v1Tag().Exists());
  ASSERT_FALSE(file.ID3v2Tag().Exists());
  // The ID3v2 tag in memory gets the artist too, but Exists still tells what the file had, so
  // WriteExisting writes the ID3v1 tag alone.
  file.SetArtist("Neu");
  EXPECT_EQ(file.WriteToFile(path), FileErr_None);

  TMP3File again;
  again.ReadFromFile(path);
  EXPECT_FALSE(again.ID3v2Tag().Exists());
  EXPECT_EQ(again.ID3v1Tag().Artist(), "Neu");
  // The ID3v1 tag is written from what was read plus the change, so the old title has to survive.
  EXPECT_EQ(again.ID3v1Tag().Title(), "Alt");
}

TEST_F(MP3FileTest, ID3v1CopyOfTheTitleIsCutToThirtyBytes) {
  const std::string path = Copy("stereo.mp3", "long-title.mp3");
  const std::string title = "A title of forty characters, all of them";
  ASSERT_EQ(title.size(), 40u);
  TMP3File file;
  file.ReadFromFile(path);
  file.SetTagWriteMode(id3_both);
  file.SetTitle(title);
  EXPECT_EQ(file.WriteToFile(path), FileErr_None);

  TMP3File again;
  again.ReadFromFile(path);
  EXPECT_EQ(again.ID3v1Tag().Title(), title.substr(0, 30));
  EXPECT_EQ(again.ID3v2Tag().Title(), title);
  // The ID3v2 value comes first, so the cut copy does not show through the common getter.
  EXPECT_EQ(again.Title(), title);
}

TEST_F(MP3FileTest, RemoveByMode) {
  const std::string plain = FDir->File("stereo.mp3");
  const auto audio = ReadBytes(plain);
  const struct {
    TTagDeleteMode mode;
    bool v1Left, v2Left;
  } cases[] = {{id3_del_v1, false, true}, {id3_del_v2, true, false}, {id3_del_both, false, false}};
  for (const auto& c : cases) {
    const std::string path = Copy("stereo.mp3", "remove.mp3");
    Tool({"mid3v2", "-t", "Zwei", path});
    Tool({"id3v2", "-1", "-t", "Eins", path});
    TMP3File file;
    file.ReadFromFile(path);
    file.SetTagDeleteMode(c.mode);
    // With id3_del_both this is the result of the ID3v2 removal, which is made last; that the
    // ID3v1 tag is gone too shows only in the checks below.
    EXPECT_EQ(file.RemoveFromFile(path), FileErr_None) << c.mode;

    TMP3File again;
    again.ReadFromFile(path);
    EXPECT_EQ(again.ID3v1Tag().Exists(), c.v1Left) << c.mode;
    EXPECT_EQ(again.ID3v2Tag().Exists(), c.v2Left) << c.mode;
    const auto bytes = ReadBytes(path);
    const size_t start = again.ID3v2TagSize();
    // Adds up for each mode, since the size of a missing tag is 0. The ASSERT also keeps the
    // comparison below from running past the end of a file that came out too short.
    ASSERT_EQ(bytes.size(), start + audio.size() + again.ID3v1TagSize()) << c.mode;
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), bytes.begin() + start)) << c.mode;
  }
}

TEST_F(MP3FileTest, MissingFileIsReportedAndNeverCreated) {
  const std::string path = FDir->File("missing.mp3");
  TMP3File file;
  EXPECT_EQ(file.ReadFromFile(path), FileErr_NoFile);
  EXPECT_FALSE(file.Valid());
  // Gives the tags something to write, so that each write mode has a reason to touch the file.
  file.SetTitle("x");
  for (TTagWriteMode mode : {id3_both, id3_v1, id3_v2, id3_existing}) {
    file.SetTagWriteMode(mode);
    EXPECT_EQ(file.WriteToFile(path), FileErr_NoFile) << mode;
  }
  for (TTagDeleteMode mode : {id3_del_both, id3_del_v1, id3_del_v2}) {
    file.SetTagDeleteMode(mode);
    EXPECT_EQ(file.RemoveFromFile(path), FileErr_NoFile) << mode;
  }
  // Checked after all seven attempts, four writes and three removals: none may have made the file.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(MP3FileTest, NothingOfAnEarlierFileSurvivesTheNextRead) {
  const std::string earlier = Copy("mono.mp3", "earlier.mp3");
  Tool({"mid3v2", "-t", "Früher", "-a", "Jemand", earlier});
  // Title and artist are in the ID3v2 tag and the album only in the ID3v1 tag, so a leftover of
  // either tag would show in the getters below.
  Tool({"id3v2", "-1", "-A", "Altes Album", earlier});
  const std::string noAudio = FDir->File("later.mp3");
  WriteBytes(noAudio, std::vector<uint8_t>(5000, 0));

  TMP3File file;
  file.ReadFromFile(earlier);
  ASSERT_TRUE(file.Valid());
  ASSERT_EQ(file.Title(), "Früher");
  ASSERT_EQ(file.Album(), "Altes Album");
  // The same object reads again. Read sets the stream numbers only when it finds audio, so without
  // the Clear at its start those of the mono file would still be there.
  EXPECT_EQ(file.ReadFromFile(noAudio), Mp3ERR_NoTag);
  EXPECT_EQ(file.Title(), "");
  EXPECT_EQ(file.Artist(), "");
  EXPECT_EQ(file.Album(), "");
  EXPECT_EQ(file.ID3v1TagSize(), 0u);
  EXPECT_EQ(file.ID3v2TagSize(), 0u);
  ExpectNoAudio(file, 5000);
}

TEST_F(MP3FileTest, AMovedFileObjectKeepsTagsStreamAndSettings) {
  const std::string path = Copy("stereo.mp3", "moved.mp3");
  Tool({"mid3v2", "-t", "Bewegt", "-a", "Jemand", "-c", "Notiz", path});
  Tool({"id3v2", "-1", "-A", "Album eins", path});
  TMP3File first;
  ASSERT_EQ(first.ReadFromFile(path), FileErr_None);
  first.SetTagWriteMode(id3_v2);
  const size_t frames = first.ID3v2Tag().Frames.size();
  ASSERT_GE(frames, 3u);

  // Into a container by the move constructor, out of it by assignment.
  std::vector<TMP3File> files;
  files.push_back(std::move(first));
  files.emplace_back();  // the vector moves its first element on growing
  EXPECT_EQ(files.front().Title(), "Bewegt");
  TMP3File assigned;
  assigned = std::move(files.front());
  EXPECT_EQ(assigned.Title(), "Bewegt");
  // The album is in the ID3v1 tag only and the title comes from the ID3v2 tag, so the two together
  // show that both tags were moved.
  EXPECT_EQ(assigned.Album(), "Album eins");
  EXPECT_EQ(assigned.ID3v2Tag().Frames.size(), frames);
  EXPECT_EQ(assigned.Bitrate(), 128);
  EXPECT_EQ(assigned.Samplerate(), 44100);
  EXPECT_TRUE(assigned.Valid());
  EXPECT_EQ(assigned.TagWriteMode(), id3_v2);
  // The moved object writes as the original would.
  assigned.SetTitle("Nachher");
  ASSERT_EQ(assigned.WriteToFile(path), FileErr_None);
  TMP3File again;
  ASSERT_EQ(again.ReadFromFile(path), FileErr_None);
  EXPECT_EQ(again.ID3v2Tag().Title(), "Nachher");
  EXPECT_EQ(again.ID3v1Tag().Title(), "");  // id3_v2 moved along: ID3v1 untouched
}

TEST_F(MP3FileTest, ANewTagIsWrittenInTheChosenVersion) {
  // The library gives the version as a tuple such as (2, 4, 0), so index 1 is what this code calls
  // Major.
  const std::string mutagenVersion =
      "import sys, mutagen.id3\nt = mutagen.id3.ID3(sys.argv[1])\n"
      "print(t.version[1], t['TIT2'].text[0], end='')";
  const struct {
    uint8_t version;
    bool chosenBeforeTheRead;
    const char* expected;
  } cases[] = {{4, true, "4 Neu"}, {4, false, "4 Neu"}, {3, true, "3 Neu"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + (c.chosenBeforeTheRead ? " before" : " after"));
    const std::string path = Copy("stereo.mp3", "new-version.mp3");
    TMP3File file;
    if (c.chosenBeforeTheRead) {
      ASSERT_TRUE(file.SetNewID3v2Version(c.version));
    }
    ASSERT_EQ(file.ReadFromFile(path), Mp3ERR_NoTag);
    file.SetTitle("Neu");
    // Chosen after a frame was set: the frame is carried into the version.
    if (!c.chosenBeforeTheRead) {
      ASSERT_TRUE(file.SetNewID3v2Version(c.version));
    }
    EXPECT_EQ(file.ID3v2Tag().Version().Major, c.version);
    ASSERT_EQ(file.WriteToFile(path), FileErr_None);
    EXPECT_EQ(testhelpers::RunPython(mutagenVersion, {path}).out, c.expected);
  }

  // A tag the file has keeps its version; versions that are not written
  // are refused.
  const std::string path = Copy("stereo.mp3", "old-version.mp3");
  Tool({"mid3v2", "-t", "Alt", path});  // version 2.4
  TMP3File file;
  ASSERT_TRUE(file.SetNewID3v2Version(3));
  ASSERT_EQ(file.ReadFromFile(path), FileErr_None);
  EXPECT_EQ(file.ID3v2Tag().Version().Major, 4);
  // Asked again with the tag loaded: the setting is stored, but a tag that Exists is not
  // converted.
  ASSERT_TRUE(file.SetNewID3v2Version(3));
  EXPECT_EQ(file.ID3v2Tag().Version().Major, 4);
  EXPECT_EQ(file.Title(), "Alt");
  for (const uint8_t refused : {0, 2, 5}) EXPECT_FALSE(file.SetNewID3v2Version(refused));
  // A refused version leaves the earlier choice in place.
  EXPECT_EQ(file.NewID3v2Version(), 3);
  // Emptied, the object holds a new tag again.
  ASSERT_TRUE(file.SetNewID3v2Version(4));
  // Clear empties the tag first and then applies the chosen version, so the object is ready for a
  // new tag without another read.
  file.Clear();
  EXPECT_EQ(file.ID3v2Tag().Version().Major, 4);
}

}  // namespace
}  // namespace rillwerk

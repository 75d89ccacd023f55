// The tags the MP3 file object writes, on files of made-up frames (so that
// the tests run on both systems).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/files.h"
#include "helpers/mpeg_frames.h"
#include "helpers/temp_folder.h"
#include "mpeg/mp3_file.h"

namespace rillwerk {
namespace {

constexpr size_t kID3v1Size = 128;
// An ID3v1 tag opens with the three letters TAG and three text fields of 30 bytes each, so the
// year lies at 3 + 3 * 30 = 93.
constexpr size_t kYearOffset = 93;
// Where ID3v1.1 puts the track number: the last of the 30 comment bytes that start at 97.
constexpr size_t kTrackByte = 126;
constexpr size_t kGenreByte = 127;

class MP3FileTagsTest : public ::testing::Test {
 protected:
  // Half a second of silent frames, without any tag.
  std::string Untagged(const std::string& name) {
    // Writing the same name again gives a fresh file, so a loop can use one name for all its
    // cases. Its 20 frames hold 1152 samples each: 20 * 1152 / 44100 is about 0.52 seconds.
    const std::string path = FDir.File(name);
    testhelpers::WriteBytes(
        path, testframes::TBytes()
                  .Frames(testframes::Mpeg1Layer3_128k_44100(), testframes::kLen128k44100, 20)
                  .Get());
    return path;
  }

  // The file's last 128 bytes when they are an ID3v1 tag, otherwise nothing.
  static std::vector<uint8_t> ID3v1Block(const std::string& path) {
    const std::vector<uint8_t> bytes = testhelpers::ReadBytes(path);
    // Has to come before the block is cut out: with fewer than 128 bytes, end() - kID3v1Size would
    // lie in front of the data.
    if (bytes.size() < kID3v1Size) return {};
    std::vector<uint8_t> block(bytes.end() - kID3v1Size, bytes.end());
    if (block[0] != 'T' || block[1] != 'A' || block[2] != 'G') return {};
    return block;
  }

  testhelpers::TTempFolder FDir;
};

TEST_F(MP3FileTagsTest, NewID3v1TagClaimsAGenreOnlyWhenOneIsSet) {
  struct Case {
    TTagWriteMode mode;
    const char* genre;  // nullptr: not set
    int byte;
  };
  // 255 stands for no genre, while 0 is a genre of its own (Blues), so a byte merely left at zero
  // would claim one. "blues" shows that case does not matter, "Hörspiel" that a name without a
  // number ends as 255.
  for (const Case& c :
       {Case{id3_existing, nullptr, 255}, Case{id3_both, nullptr, 255}, Case{id3_v1, nullptr, 255},
        Case{id3_existing, "Jazz", 8}, Case{id3_v1, "blues", 0}, Case{id3_both, "Hörspiel", 255}}) {
    const std::string path = Untagged("genre.mp3");
    TMP3File file;
    ASSERT_EQ(Mp3ERR_NoTag, file.ReadFromFile(path));
    EXPECT_EQ("", file.Genre());
    file.SetTagWriteMode(c.mode);
    file.SetTitle("Titel");
    // Without a genre the setter is not called here, but FillNewID3v1 still hands the ID3v2 tag's
    // empty genre to the ID3v1 tag; that too has to end as 255.
    if (c.genre) file.SetGenre(c.genre);
    ASSERT_EQ(FileErr_None, file.WriteToFile(path));
    const std::vector<uint8_t> block = ID3v1Block(path);
    // id3_existing also gets here with an ID3v1 tag: the file had none, so the default mode
    // id3_def_both decides.
    ASSERT_FALSE(block.empty()) << c.mode;
    EXPECT_EQ(c.byte, block[kGenreByte]) << c.mode << " " << (c.genre ? c.genre : "-");
  }
}

TEST_F(MP3FileTagsTest, NewID3v1TagBesideAnID3v2TagTakesItsFields) {
  const std::string title = "A title of forty characters, all of them";
  const std::string source = Untagged("v2-only.mp3");
  {
    TMP3File file;
    file.ReadFromFile(source);
    // The setters below fill both tags in memory; this mode keeps the ID3v1 one out of the file,
    // which the last check of the block confirms.
    file.SetTagWriteMode(id3_v2);
    file.SetTitle(title);
    file.SetArtist("Die Band");
    file.SetAlbum("Das Album");
    file.SetYear("2021-05-03T14:30");
    file.SetTrack("4/12");
    file.SetGenre("Jazz");
    file.SetComment("Ein Kommentar");
    ASSERT_EQ(FileErr_None, file.WriteToFile(source));
    ASSERT_TRUE(ID3v1Block(source).empty());
  }
  const std::vector<uint8_t> original = testhelpers::ReadBytes(source);
  for (TTagWriteMode mode : {id3_both, id3_v1}) {
    const std::string path = FDir.File("filled.mp3");
    testhelpers::WriteBytes(path, original);
    TMP3File file;
    ASSERT_EQ(FileErr_None, file.ReadFromFile(path));
    file.SetTagWriteMode(mode);
    // Goes into both tags, so the new ID3v1 tag already has a comment when FillNewID3v1 runs and
    // does not take "Ein Kommentar".
    file.SetComment("Neu");
    ASSERT_EQ(FileErr_None, file.WriteToFile(path));

    TMP3File again;
    ASSERT_EQ(FileErr_None, again.ReadFromFile(path));
    const TID3v1Tag& v1 = again.ID3v1Tag();
    ASSERT_TRUE(v1.Exists()) << mode;
    // The field holds 30 bytes of the 40; the full title is still expected from the ID3v2 tag
    // below.
    EXPECT_EQ(title.substr(0, 30), v1.Title()) << mode;
    EXPECT_EQ("Die Band", v1.Artist()) << mode;
    EXPECT_EQ("Das Album", v1.Album()) << mode;
    EXPECT_EQ("2021", v1.Year()) << mode;
    EXPECT_EQ("Neu", v1.Comment()) << mode;
    EXPECT_EQ("4", v1.Track()) << mode;
    EXPECT_EQ("Jazz", v1.Genre()) << mode;
    // The ID3v2 tag keeps what it had.
    EXPECT_EQ(title, again.ID3v2Tag().Title()) << mode;
    EXPECT_EQ("2021-05-03T14:30", again.ID3v2Tag().Year()) << mode;
    EXPECT_EQ("4/12", again.ID3v2Tag().Track()) << mode;
  }

  // What the caller gives the new ID3v1 tag itself is not taken from the other.
  const std::string path = FDir.File("own.mp3");
  testhelpers::WriteBytes(path, original);
  TMP3File file;
  ASSERT_EQ(FileErr_None, file.ReadFromFile(path));
  file.SetTagWriteMode(id3_both);
  // Setting through the tag itself leaves the ID3v2 tag alone. All seven values differ from those
  // in the file, so a field wrongly taken from the ID3v2 tag would show.
  TID3v1Tag& own = file.ID3v1Tag();
  own.SetTitle("Eins");
  own.SetArtist("Einser");
  own.SetAlbum("Einser-Album");
  own.SetYear("1999");
  own.SetComment("Einser-Kommentar");
  own.SetTrack("7");
  own.SetGenre("Rock");
  ASSERT_EQ(FileErr_None, file.WriteToFile(path));
  TMP3File again;
  ASSERT_EQ(FileErr_None, again.ReadFromFile(path));
  const TID3v1Tag& v1 = again.ID3v1Tag();
  EXPECT_EQ((std::vector<std::string>{"Eins", "Einser", "Einser-Album", "1999", "Einser-Kommentar",
                                      "7", "Rock"}),
            (std::vector<std::string>{v1.Title(), v1.Artist(), v1.Album(), v1.Year(), v1.Comment(),
                                      v1.Track(), v1.Genre()}));
}

TEST_F(MP3FileTagsTest, ID3v1TagTheFileHasIsNotFilledFromTheID3v2Tag) {
  const std::string path = Untagged("both.mp3");
  {
    TMP3File file;
    file.ReadFromFile(path);
    file.SetTagWriteMode(id3_both);
    file.SetTitle("Beide");
    ASSERT_EQ(FileErr_None, file.WriteToFile(path));
  }
  {
    TMP3File file;
    file.ReadFromFile(path);
    // SetArtist changes both tags in memory, but only the ID3v2 tag is written, so the file's
    // ID3v1 tag stays without an artist.
    file.SetTagWriteMode(id3_v2);
    file.SetArtist("Nur im Zweier");
    ASSERT_EQ(FileErr_None, file.WriteToFile(path));
  }
  TMP3File file;
  file.ReadFromFile(path);
  ASSERT_TRUE(file.ID3v1Tag().Exists());
  file.SetTagWriteMode(id3_both);
  file.SetAlbum("Neu");
  ASSERT_EQ(FileErr_None, file.WriteToFile(path));
  TMP3File again;
  again.ReadFromFile(path);
  EXPECT_EQ("Beide", again.ID3v1Tag().Title());
  EXPECT_EQ("Neu", again.ID3v1Tag().Album());
  // FillNewID3v1 returns at once for a tag the file already has; an empty field there counts as
  // the file's own value.
  EXPECT_EQ("", again.ID3v1Tag().Artist());
}

TEST_F(MP3FileTagsTest, ID3v1YearIsTheYearOfTheValue) {
  struct Case {
    const char* value;
    // A std::string because the expected bytes may be NULs, at which a plain C string would end.
    std::string id3v1;  // the four bytes written
  };
  // The year is padded to four digits ("7" gives "0007") and blanks around it are ignored. A text
  // that is no time stamp leaves four NULs, even if a year occurs in it.
  for (const Case& c : {Case{"2021-05-03T14:30", "2021"}, Case{" 2021 ", "2021"}, Case{"7", "0007"},
                        Case{"ca. 1950", std::string(4, '\0')}, Case{"", std::string(4, '\0')}}) {
    const std::string path = Untagged("year.mp3");
    TMP3File file;
    file.ReadFromFile(path);
    file.SetTagWriteMode(id3_v1);
    file.SetTrack("3/9");
    file.SetYear(c.value);
    ASSERT_EQ(FileErr_None, file.WriteToFile(path));
    const std::vector<uint8_t> block = ID3v1Block(path);
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(c.id3v1, std::string(block.begin() + kYearOffset, block.begin() + kYearOffset + 4))
        << c.value;
    // The track is written whatever becomes of the year: "3/9" gives the byte 3, without the
    // total.
    EXPECT_EQ(3, block[kTrackByte]) << c.value;
  }
}

}  // namespace
}  // namespace rillwerk

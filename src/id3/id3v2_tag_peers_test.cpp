// Tags written by other tools are read as the tools were told; tags written
// here are read back by mutagen, with the audio behind them unchanged.
#include <gtest/gtest.h>

#include <filesystem>

#include "helpers/audio_fixtures.h"
#include "helpers/files.h"
#include "helpers/tag_tools.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"
#include "id3/id3v2_tag.h"
#include "platform/disks.h"

using namespace rillwerk;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Mixes Latin, Cyrillic and Chinese letters, so no single 8-bit code page can hold it and the
// taggers have to store it as Unicode.
const std::string kTitle = "Grüße Привет 你好";
// Stays within Latin-1, which lets the test of the id3v2 tool use it as well.
const std::string kArtist = "Künstlerin Ærø";
const std::string kAlbum = "Альбом 专辑";
const std::string kComment = "Kommentär Ω";
// The line break has to come through the taggers and the reader unchanged.
const std::string kLyrics = "Zeile eins\nZeile zwei Ω";
const std::string kUserValue = "Wert ü 値";
const std::string kURL = "https://example.org/x";
const std::string kPictureDesc = "Cover Ä";
// Not a complete image, only a PNG signature and the start of a chunk. The bytes FF E0 and the
// final FF look like MPEG frame sync, the patterns that unsynchronisation has to change on writing
// and restore on reading.
const Bytes kPng = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0,
                    0,    0x0D, 'I', 'H', 'D',  'R',  0xFF, 0xE0, 0x00, 0xFF};

// The encoded audio is made once and shared by the whole suite, since running the encoder is slow.
// Tests work on copies or new files in FWork, a folder that belongs to the fixture object and is
// therefore new for every test.
class PeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Leaves FDir null. The tests are skipped on this platform, so nothing uses it.
    if (testhelpers::kUnderWindows) return;  // see SetUp
    FDir = new testhelpers::TTempFolder;
    // One second of untagged mono audio.
    ASSERT_FALSE(
        testhelpers::EncodeWithFfmpeg(FDir->File("plain.mp3"), {44100, 1, 1.0},
                                      {"-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", "0"})
            .empty());
    testhelpers::WriteBytes(FDir->File("cover.png"), kPng);
  }
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the bodies can rely on FDir being set.
    if (testhelpers::kUnderWindows)
      GTEST_SKIP() << "the peer taggers are Linux programs, run through a shell";
  }
  static void TearDownTestSuite() {
    // Deleting null is harmless, which covers the platform where no folder was made.
    delete FDir;
    FDir = nullptr;
  }

  // A fresh copy of the untagged audio.
  std::string Copy(const std::string& name) {
    // copy_file fails if the target exists, so a name can be used only once within a test.
    std::string path = FWork.File(name);
    fs::copy_file(FDir->File("plain.mp3"), path);
    return path;
  }

  static void Run(const std::vector<std::string>& args) {
    // An ASSERT leaves only this helper, not the test that called it. The tool's name is put into
    // the failure message.
    ASSERT_EQ(0, testhelpers::RunTool(args).status) << args.front();
  }

  // Checks the version as well, so that a tagger writing another version than the test is about
  // doesn't go unnoticed.
  static std::unique_ptr<TID3v2Tag> Read(const std::string& path, uint8_t major) {
    auto tag = std::make_unique<TID3v2Tag>();
    EXPECT_EQ(MP3ERR_None, tag->ReadFromFile(path));
    EXPECT_EQ(major, tag->Version().Major);
    return tag;
  }

  static testhelpers::TTempFolder* FDir;
  testhelpers::TTempFolder FWork;
};

testhelpers::TTempFolder* PeerTest::FDir = nullptr;

// Returns the MIME type and fills the other values. If the tag doesn't hold exactly one picture,
// the returned sentence matches no MIME type, so the caller's comparison fails with a readable
// reason.
std::string Picture(const TID3v2Tag& tag, uint8_t& type, std::string& desc, Bytes& data) {
  auto pictures = tag.GetAllPictureFrames();
  if (pictures.size() != 1) return "no single picture";
  std::string mime;
  platform::TMemoryStream stream;
  pictures[0]->GetPicture(mime, type, desc, stream);
  data = stream.Bytes();
  return mime;
}

}  // namespace

// What both full-featured taggers were told, read back through the tag.
static void ExpectEveryField(TID3v2Tag& tag) {
  EXPECT_EQ(kTitle, tag.Title());
  EXPECT_EQ(kArtist, tag.Artist());
  EXPECT_EQ(kAlbum, tag.Album());
  // The tools are given only a year, so the getter must not add a month or day in either version.
  EXPECT_EQ("2021", tag.Year());
  EXPECT_EQ("3/12", tag.Track());
  EXPECT_EQ("Rock", tag.Genre());
  // Asks for the exact language and description. Had the parts of a tool's argument ended up in
  // the wrong fields, nothing would be found.
  EXPECT_EQ(kComment, tag.GetExtendedComment("deu", "Beschr"));
  EXPECT_EQ(kLyrics, tag.GetLyrics("deu", "Lyr"));
  EXPECT_EQ(kUserValue, tag.GetUserText("MyKey"));
  EXPECT_EQ(kURL, tag.GetUserDefinedURL("Home"));
}

static void ExpectCover(TID3v2Tag& tag) {
  uint8_t type = 0;
  std::string desc;
  Bytes data;
  EXPECT_EQ("image/png", Picture(tag, type, desc, data));
  // The variable starts at 0, so a 3 can only come from the picture. One tool was given the
  // number, the other the name FRONT_COVER.
  EXPECT_EQ(3, type);
  EXPECT_EQ(kPictureDesc, desc);
  EXPECT_EQ(kPng, data);
}

TEST_F(PeerTest, Mid3v2Version4) {
  // This tool takes description, text and language in that order, separated by colons. The URL
  // holds a colon of its own and still has to arrive whole.
  const std::string path = Copy("mid3v2.mp3");
  // clang-format off
  Run({"mid3v2", "-t", kTitle, "-a", kArtist, "-A", kAlbum, "-y", "2021", "-T", "3/12", "-g",
       "Rock", "-c", "Beschr:" + kComment + ":deu", "--USLT", "Lyr:" + kLyrics + ":deu", "--TXXX",
       "MyKey:" + kUserValue, "--WXXX", "Home:" + kURL, "-p",
       FDir->File("cover.png") + ":" + kPictureDesc + ":3:image/png", path});
  // clang-format on
  auto tag = Read(path, 4);
  ExpectEveryField(*tag);
  ExpectCover(*tag);
}

TEST_F(PeerTest, EyeD3Version3) {
  const std::string path = Copy("eyed3.mp3");
  const std::string lyrics = FWork.File("lyrics.txt");
  // The lyrics go through a file, as this tool takes a file name for them. The bytes are the UTF-8
  // text of the constant.
  testhelpers::WriteBytes(lyrics, Bytes(kLyrics.begin(), kLyrics.end()));
  // clang-format off
  Run({"eyeD3", "-Q", "--no-config", "--to-v2.3", "-t", kTitle, "-a", kArtist, "-A", kAlbum, "--recording-date",
       "2021", "--text-frame", "TRCK:3/12", "-G", "Rock", "--add-comment",
       kComment + ":Beschr:deu", "--add-lyrics", lyrics + ":Lyr:deu", "--user-text-frame",
       "MyKey:" + kUserValue, "--user-url-frame", "Home:" + kURL, "--add-image",
       FDir->File("cover.png") + ":FRONT_COVER:" + kPictureDesc, "--add-popularity",
       "a@b.c:196:7", path});
  // clang-format on
  auto tag = Read(path, 3);
  ExpectEveryField(*tag);
  // These fields come from the last colon-separated argument: address, rating 196 and play counter
  // 7.
  EXPECT_EQ(196, tag->GetRating("a@b.c"));
  EXPECT_EQ(7u, tag->GetPersonalPlayCounter("a@b.c"));
  ExpectCover(*tag);
}

TEST_F(PeerTest, Id3v2ToolVersion3Latin1WithID3v1) {
  const std::string path = Copy("id3v2.mp3");
  // The texts here fit into Latin-1, and the genre is given as a number rather than a name.
  Run({"id3v2", "-t", "Grüße", "-a", kArtist, "-A", "Album", "-y", "2021", "-T", "3/12", "-g", "17",
       "-c", "Beschr:Kommentär:deu", "--TXXX", "MyKey:Wert ü", path});
  auto tag = Read(path, 3);
  EXPECT_EQ("Grüße", tag->Title());
  EXPECT_EQ(kArtist, tag->Artist());
  EXPECT_EQ("Album", tag->Album());
  EXPECT_EQ("2021", tag->Year());
  EXPECT_EQ("3/12", tag->Track());
  // The raw text is the bare index in brackets. Genre() turns it into the name.
  EXPECT_EQ("(17)", tag->GetText(IDv2_GENRE));
  EXPECT_EQ("Rock", tag->Genre());
  EXPECT_EQ("Kommentär", tag->GetExtendedComment("deu", "Beschr"));
  EXPECT_EQ("Wert ü", tag->GetUserText("MyKey"));
  const Bytes file = testhelpers::ReadBytes(path);
  // Without this check the subtraction below would wrap round for a short file and index far
  // outside the buffer.
  ASSERT_GT(file.size(), 128u);
  // An ID3v1 tag fills the last 128 bytes of a file and starts with the letters TAG.
  EXPECT_EQ('T', file[file.size() - 128]);  // the tool wrote an ID3v1 tag too
}

TEST_F(PeerTest, FfmpegVersions3And4) {
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    // Only the name is needed, not a copy: ffmpeg reads the shared audio and writes a new file
    // with the audio stream copied.
    const std::string path = FWork.File("ffmpeg" + std::to_string(version) + ".mp3");
    // clang-format off
    Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", FDir->File("plain.mp3"), "-c", "copy",
         "-id3v2_version", std::to_string(version), "-metadata", "title=" + kTitle, "-metadata",
         "artist=" + kArtist, "-metadata", "album=" + kAlbum, "-metadata", "date=2021",
         "-metadata", "track=3/12", "-metadata", "genre=Rock", "-metadata", "comment=" + kComment,
         "-y", path});
    // clang-format on
    auto tag = Read(path, static_cast<uint8_t>(version));
    EXPECT_EQ(kTitle, tag->Title());
    EXPECT_EQ(kArtist, tag->Artist());
    EXPECT_EQ(kAlbum, tag->Album());
    EXPECT_EQ("2021", tag->Year());
    EXPECT_EQ("3/12", tag->Track());
    EXPECT_EQ("Rock", tag->Genre());
    EXPECT_EQ(kComment, tag->GetUserText("comment"));  // ffmpeg's place for it
    EXPECT_TRUE(tag->UsePadding());
  }
}

TEST_F(PeerTest, MutagenEncodingsRatingAndPrivateFrames) {
  // Covers the four text encodings: 0 is Latin-1, 1 UTF-16 with a byte order mark, 2 UTF-16
  // big-endian and 3 UTF-8. The last two exist only from version 2.4 on, hence the condition in
  // the script.
  static const char kScript[] = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TCOM, POPM, PRIV
t = ID3()
v = int(sys.argv[2])
t.add(TIT2(encoding=1, text=sys.argv[3]))
t.add(TPE1(encoding=0, text='Grüße'))
if v == 4:
    t.add(TALB(encoding=2, text=sys.argv[3]))
    t.add(TCOM(encoding=3, text=sys.argv[3]))
t.add(POPM(email='a@b.c', rating=196, count=7))
t.add(PRIV(owner='org.example', data=b'\xff\x00\xfe\xe0\xff'))
t.save(sys.argv[1], v2_version=v)
)";
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    const std::string path = Copy("mutagen" + std::to_string(version) + ".mp3");
    ASSERT_EQ(0, testhelpers::RunPython(kScript, {path, std::to_string(version), kTitle}).status);
    auto tag = Read(path, static_cast<uint8_t>(version));
    EXPECT_EQ(kTitle, tag->Title());
    EXPECT_EQ("Grüße", tag->Artist());
    if (version == 4) {
      EXPECT_EQ(kTitle, tag->Album());     // UTF-16 big-endian
      EXPECT_EQ(kTitle, tag->Composer());  // UTF-8
    }
    EXPECT_EQ(196, tag->GetRating("a@b.c"));
    EXPECT_EQ(7u, tag->GetPersonalPlayCounter("a@b.c"));
    platform::TMemoryStream data;
    EXPECT_TRUE(tag->GetPrivateFrame("org.example", data));
    // FF 00 is what unsynchronisation leaves behind. A reader that removed the zero from data that
    // wasn't unsynchronised would return four bytes instead of five.
    EXPECT_EQ((Bytes{0xFF, 0x00, 0xFE, 0xE0, 0xFF}), data.Bytes());
  }
}

// ------------------------------------------------------------------ round trips

namespace {

struct RoundTrip {
  uint8_t version;
  bool unsynch;
  // The values also index the list of names in Name(), so the two have to keep the same order.
  enum Mode { kInPlace, kRewriteClustered, kRewriteUnpadded } mode;
};

std::string Name(const RoundTrip& r) {
  static const char* modes[] = {"in place", "rewrite with padding", "rewrite without padding"};
  return "v" + std::to_string(r.version) + (r.unsynch ? " unsynchronised " : " plain ") +
         modes[r.mode];
}

// Builds the fixed 128-byte form: the marker TAG, the title straight behind it at offset 3, zeros
// for the other fields and the genre index in the last byte.
Bytes ID3v1Tag() {
  Bytes v1(128, 0);
  const std::string head = "TAGAlter Titel";
  std::copy(head.begin(), head.end(), v1.begin());
  v1[127] = 17;
  return v1;
}

}  // namespace

TEST_F(PeerTest, RoundTripsThatMutagenAccepts) {
  // Two versions, with and without unsynchronisation, in three ways of writing: twelve cases.
  const RoundTrip cases[] = {
      {3, false, RoundTrip::kInPlace},          {3, true, RoundTrip::kInPlace},
      {4, false, RoundTrip::kInPlace},          {4, true, RoundTrip::kInPlace},
      {3, false, RoundTrip::kRewriteClustered}, {3, true, RoundTrip::kRewriteClustered},
      {4, false, RoundTrip::kRewriteClustered}, {4, true, RoundTrip::kRewriteClustered},
      {3, false, RoundTrip::kRewriteUnpadded},  {3, true, RoundTrip::kRewriteUnpadded},
      {4, false, RoundTrip::kRewriteUnpadded},  {4, true, RoundTrip::kRewriteUnpadded},
  };
  // Holds FF E0, FF 00 and FF FB, so the unsynchronised cases have something to escape and to
  // restore.
  const Bytes privateData{0xFF, 0xE0, 0x00, 0xFF, 0xFF, 0xFB, 0x90};
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c));
    // Audio with an ID3v1 tag behind it, tagged by mutagen (with padding).
    const std::string path = FWork.File("round.mp3");
    // All cases use the same path, and copy_file would refuse to replace the file of the previous
    // one. Removing a file that isn't there is no error.
    fs::remove(path);
    fs::copy_file(FDir->File("plain.mp3"), path);
    Bytes file = testhelpers::ReadBytes(path);
    const Bytes v1 = ID3v1Tag();
    file.insert(file.end(), v1.begin(), v1.end());
    testhelpers::WriteBytes(path, file);
    // The old title is written as UTF-8 for version 2.4 and as UTF-16 for 2.3, which knows no
    // UTF-8.
    ASSERT_EQ(
        0, testhelpers::RunPython(
               "import sys\nfrom mutagen.id3 import ID3, TIT2\nt = ID3()\nt.add(TIT2(encoding=3 if "
               "sys.argv[2] == '4' else 1, text='Alt'))\nt.save(sys.argv[1], "
               "v2_version=int(sys.argv[2]))",
               {path, std::to_string(c.version)})
               .status);

    auto tag = Read(path, c.version);
    // The in-place cases depend on this: the new frames have to fit into the padding that mutagen
    // left.
    ASSERT_TRUE(tag->UsePadding());
    const uint32_t oldSize = tag->Size();
    const Bytes before = testhelpers::ReadBytes(path);
    // The old tag size is the offset where the audio starts. Digest and length both run to the end
    // of the file, so they include the ID3v1 tag.
    const uint64_t audio = testhelpers::Digest(before, oldSize);
    const size_t audioLength = before.size() - oldSize;

    tag->SetFlgUnsynch(c.unsynch);
    tag->SetTitle(kTitle);
    tag->SetArtist("Grüße");
    tag->SetExtendedComment("deu", "Beschr", kComment);
    platform::TMemoryStream priv(privateData);
    tag->SetPrivateFrame("org.example", &priv);
    // The four bytes of the counter differ, so a wrong byte order would show. 255 is the highest
    // rating that fits into its single byte.
    tag->SetRatingAndCounter("a@b.c", 255, 0x01020304);
    if (c.mode != RoundTrip::kInPlace) {
      // Outgrows the old tag and forces the file to be rewritten. It is also a hard case for
      // unsynchronisation, which has to separate each FF from the FF after it and so nearly
      // doubles the data.
      platform::TMemoryStream cover(Bytes(5000, 0xFF));  // more than any padding mutagen leaves
      tag->SetPicture("image/jpeg", 3, kPictureDesc, &cover);
    }
    if (c.mode == RoundTrip::kRewriteUnpadded) tag->SetUsePadding(false);
    // Writing also updates Size(), which the checks below use as the new start of the audio.
    ASSERT_EQ(MP3ERR_None, tag->WriteToFile(path));

    const Bytes after = testhelpers::ReadBytes(path);
    // Has to hold before the digest is compared: the file is exactly the new tag followed by the
    // old audio, with nothing lost or left between them.
    ASSERT_EQ(tag->Size() + audioLength, after.size());
    EXPECT_EQ(audio, testhelpers::Digest(after, tag->Size()));
    // mutagen brought the ID3v1 tag up to date; it is kept as mutagen left it.
    EXPECT_EQ(Bytes(before.end() - 128, before.end()), Bytes(after.end() - 128, after.end()));
    EXPECT_EQ('T', after[after.size() - 128]);
    switch (c.mode) {
      case RoundTrip::kInPlace:
        // The new frames used up padding, so neither the tag nor the file may change in size.
        EXPECT_EQ(before.size(), after.size());
        EXPECT_EQ(oldSize, tag->Size());
        break;
      case RoundTrip::kRewriteClustered:
        // The padding is chosen so that the whole file, not just the tag, ends on a cluster
        // boundary.
        EXPECT_EQ(
            0u, after.size() % platform::ClusterSize(path));  // the ID3v1 tag is there: no reserve
        break;
      case RoundTrip::kRewriteUnpadded:
        EXPECT_EQ(0u, tag->PaddingSize());
        // With no padding the frames and header alone make up the tag.
        EXPECT_EQ(tag->DataSize(), tag->Size());
        break;
    }

    // A new object, so the values have to come from the file and not from what the writing tag
    // still holds.
    TID3v2Tag again;
    ASSERT_EQ(MP3ERR_None, again.ReadFromFile(path));
    EXPECT_EQ(c.unsynch, again.FlgUnsynch());
    EXPECT_EQ(kTitle, again.Title());
    EXPECT_EQ("Grüße", again.Artist());
    EXPECT_EQ(kComment, again.GetExtendedComment("deu", "Beschr"));
    EXPECT_EQ(255, again.GetRating("a@b.c"));
    EXPECT_EQ(0x01020304u, again.GetPersonalPlayCounter("a@b.c"));
    platform::TMemoryStream got;
    EXPECT_TRUE(again.GetPrivateFrame("org.example", got));
    EXPECT_EQ(privateData, got.Bytes());

    // The expressions are evaluated on the tag as mutagen loads it, and the results come back as
    // strings in the same order.
    auto values = testhelpers::MutagenValues(
        path, {"t.version[1]", "t.f_unsynch", "t['TIT2'].text[0]", "t['TPE1'].text[0]",
               "t.getall('COMM')[0].text[0]", "t.getall('COMM')[0].lang",
               "t.getall('COMM')[0].desc", "t.getall('PRIV')[0].data", "t.getall('POPM')[0].rating",
               "t.getall('POPM')[0].count", "len(t.getall('APIC'))"});
    // Stops here if a value is missing, as the lines below index up to 10.
    ASSERT_EQ(11u, values.size());
    EXPECT_EQ(std::to_string(c.version), values[0]);
    EXPECT_EQ(c.unsynch ? "True" : "False", values[1]);
    EXPECT_EQ(kTitle, values[2]);
    EXPECT_EQ("Grüße", values[3]);
    EXPECT_EQ(kComment, values[4]);
    EXPECT_EQ("deu", values[5]);
    EXPECT_EQ("Beschr", values[6]);
    // The private data comes back as raw bytes in a string, zero byte included, so the expected
    // string is built from a range and not from a C string.
    EXPECT_EQ(std::string(privateData.begin(), privateData.end()), values[7]);
    EXPECT_EQ("255", values[8]);
    EXPECT_EQ(std::to_string(0x01020304), values[9]);
    // Only the two rewriting modes added a picture.
    EXPECT_EQ(c.mode == RoundTrip::kInPlace ? "0" : "1", values[10]);
  }
}

TEST_F(PeerTest, RemoveLeavesWhatMutagenSeesAsUntagged) {
  const std::string path = Copy("remove.mp3");
  // Read before the tagger touches the copy, so the comparison after removal is with the original
  // bytes.
  const Bytes audio = testhelpers::ReadBytes(path);
  Run({"mid3v2", "-t", kTitle, path});
  TID3v2Tag tag;
  ASSERT_EQ(MP3ERR_None, tag.RemoveFromFile(path));
  // Nothing of the tag may stay behind, padding included, and the audio has to move back to the
  // start of the file.
  EXPECT_EQ(audio, testhelpers::ReadBytes(path));
  // The script prints one of two words, so that finding no tag is told apart from a script that
  // failed and printed nothing.
  const std::string out =
      testhelpers::RunPython(
          "import sys\nfrom mutagen.id3 import ID3, ID3NoHeaderError\ntry:\n    ID3(sys.argv[1])\n"
          "    print('tag')\nexcept ID3NoHeaderError:\n    print('none')",
          {path})
          .out;
  EXPECT_EQ("none\n", out);
}

// ProbeFile skips the ID3v2 tag's body; on real files of several encoders,
// rates and tag layouts, broken ones included, it must tell exactly what
// ReadFromFile tells.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "helpers/audio_fixtures.h"
#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"
#include "id3/id3_bytes.h"
#include "mpeg/mp3_file.h"

namespace rillwerk {
namespace {

using testhelpers::ReadBytes;
using testhelpers::WriteBytes;
using TBytes = std::vector<uint8_t>;

// An ID3v2 header is the three letters, two version bytes, a flags byte at 5 and four size bytes
// from 6 on; the edits below patch these places directly.
constexpr size_t kTagHeaderSize = 10;
constexpr size_t kFlagsOffset = 5;
constexpr size_t kSizeFieldOffset = 6;

// The stored size leaves out the ten header bytes, so they are added: a field of 300 gives 310,
// the offset of the first byte behind the tag. A footer is not counted.
uint32_t DeclaredTagSize(const TBytes& bytes) {
  return DecodeSynchsafe(&bytes[kSizeFieldOffset]) + kTagHeaderSize;
}

// The reverse of DeclaredTagSize. The total must be at least 10, or the subtraction wraps round;
// 24 is stored as 14.
void SetDeclaredTagSize(TBytes& bytes, uint32_t total) {
  const auto field = EncodeSynchsafe(total - kTagHeaderSize);
  std::copy(field.begin(), field.end(), bytes.begin() + kSizeFieldOffset);
}

// Every number both reads share, the tag headers and the ID3v1 tag.
void ExpectSameView(const std::string& path) {
  TMP3File full;
  TMP3File probe;
  const TAudioError fullResult = full.ReadFromFile(path);
  const TAudioError probeResult = probe.ProbeFile(path);
  // The probe does not read the frames, so a body that fails to read goes unnoticed.
  if (probeResult != fullResult) {
    EXPECT_TRUE(fullResult == MP3ERR_StreamRead || fullResult == Mp3ERR_Unclassified) << fullResult;
    EXPECT_EQ(probeResult, FileErr_None);
  }
  EXPECT_EQ(probe.Valid(), full.Valid());
  EXPECT_EQ(probe.Bitrate(), full.Bitrate());
  EXPECT_EQ(probe.Samplerate(), full.Samplerate());
  EXPECT_EQ(probe.Duration(), full.Duration());
  EXPECT_EQ(probe.Channels(), full.Channels());
  EXPECT_EQ(probe.FileSize(), full.FileSize());
  const TMpegInfo& a = probe.MpegInfo();
  const TMpegInfo& b = full.MpegInfo();
  EXPECT_EQ(a.FirstHeaderPosition(), b.FirstHeaderPosition());
  EXPECT_EQ(a.Frames(), b.Frames());
  EXPECT_EQ(a.Vbr(), b.Vbr());
  EXPECT_EQ(a.Version(), b.Version());
  EXPECT_EQ(a.Layer(), b.Layer());
  EXPECT_EQ(probe.ID3v2Tag().Exists(), full.ID3v2Tag().Exists());
  EXPECT_EQ(probe.ID3v2TagSize(), full.ID3v2TagSize());
  EXPECT_EQ(probe.ID3v2Tag().Version().Major, full.ID3v2Tag().Version().Major);
  EXPECT_EQ(probe.ID3v2Tag().FlgFooterPresent(), full.ID3v2Tag().FlgFooterPresent());
  EXPECT_EQ(probe.ID3v1TagSize(), full.ID3v1TagSize());
  EXPECT_EQ(probe.ID3v1Tag().Title(), full.ID3v1Tag().Title());
  // Shows that the probe really left the body unread; without this, a probe doing the full read
  // would pass everything above.
  EXPECT_TRUE(probe.ID3v2Tag().Frames.empty());
}

struct TCase {
  std::string name;
  std::string audio;  // one of the suite's encoded files, or "" for none
  std::function<void(const std::string& path)> change;
  bool valid;  // what both must say, so that a case cannot pass by both failing
};

// The encoded files are made once for the suite and then only copied from, so a case may damage
// its copy at will.
class MP3FileProbeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (testhelpers::kUnderWindows) return;  // see SetUp
    FDir = std::make_unique<testhelpers::TTempFolder>();
    using testhelpers::TSound;
    const auto ffmpeg = [](const std::string& name, testhelpers::TSoundSpec sound,
                           const std::vector<std::string>& args) {
      ASSERT_FALSE(testhelpers::EncodeWithFfmpeg(FDir->File(name), sound, args).empty()) << name;
    };
    // Keeps ffmpeg from writing an ID3v2 tag of its own, so that the only tags are those a case
    // adds.
    const std::vector<std::string> plain = {"-id3v2_version", "0"};
    auto with = [&](std::vector<std::string> args) {
      args.insert(args.end(), plain.begin(), plain.end());
      return args;
    };
    ffmpeg("cbr128.mp3", {44100, 2, 2.0}, with({"-c:a", "libmp3lame", "-b:a", "128k"}));
    ffmpeg("noinfo.mp3", {48000, 2, 2.0},
           with({"-c:a", "libmp3lame", "-b:a", "320k", "-write_xing", "0"}));
    ffmpeg("lsf.mp3", {24000, 1, 2.0}, with({"-c:a", "libmp3lame", "-b:a", "64k"}));
    ffmpeg("mpeg25.mp3", {8000, 1, 2.0}, with({"-c:a", "libmp3lame", "-b:a", "16k"}));
    ffmpeg("vbr.mp3", {44100, 2, 3.0, TSound::Noise}, with({"-c:a", "libmp3lame", "-q:a", "4"}));
    ffmpeg("layer2.mp3", {32000, 2, 2.0}, {"-c:a", "mp2", "-b:a", "192k", "-f", "mp2"});
    if (testhelpers::ToolAvailable("lame")) {
      ASSERT_FALSE(testhelpers::EncodeWithLame(FDir->File("lameabr.mp3"),
                                               {22050, 2, 3.0, TSound::Noise}, {"--abr", "80"})
                       .empty());
    }
    // A 300 KB picture that eyeD3 takes for a JPEG.
    TBytes image(300 * 1024);
    // A repeatable pattern rather than random bytes: the low eight bits of i * 7919 / 8, which
    // starts 0, 221, 187.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7919 >> 3);
    const uint8_t jpegStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
    std::copy(std::begin(jpegStart), std::end(jpegStart), image.begin());
    WriteBytes(FDir->File("cover.jpg"), image);
  }
  void SetUp() override {
    if (testhelpers::kUnderWindows)
      GTEST_SKIP() << "makes its audio with the Linux encoders, run through a shell";
  }
  static void TearDownTestSuite() { FDir.reset(); }

  static void Tool(const std::vector<std::string>& args) {
    ASSERT_EQ(testhelpers::RunTool(args).status, 0) << args.front();
  }
  static void TextTag(const std::string& path) {
    Tool({"mid3v2", "-t", "Titel", "-a", "Künstler", path});
  }
  static void Cover(const std::string& path) {
    Tool({"eyeD3", "--quiet", "--add-image", FDir->File("cover.jpg") + ":FRONT_COVER:Cover", path});
  }
  static void Edit(const std::string& path, const std::function<void(TBytes&)>& edit) {
    TBytes bytes = ReadBytes(path);
    edit(bytes);
    WriteBytes(path, bytes);
  }

  // A pointer, so that the folder can be made in SetUpTestSuite and let go in TearDownTestSuite;
  // under Windows it stays null.
  static std::unique_ptr<testhelpers::TTempFolder> FDir;
};

std::unique_ptr<testhelpers::TTempFolder> MP3FileProbeTest::FDir;

TEST_F(MP3FileProbeTest, ProbeTellsWhatTheFullReadTells) {
  using P = const std::string&;
  const auto none = [](P) {};
  const std::vector<TCase> cases = {
      {"cbr with info frame", "cbr128.mp3", none, true},
      {"320 kbit/s, no info frame", "noinfo.mp3", none, true},
      {"mpeg-2 mono", "lsf.mp3", none, true},
      {"mpeg-2.5", "mpeg25.mp3", none, true},
      {"xing vbr", "vbr.mp3", none, true},
      {"layer ii", "layer2.mp3", none, true},
      {"lame abr", "lameabr.mp3", none, true},
      {"text tags, both versions", "cbr128.mp3",
       [](P p) {
         TextTag(p);
         // Adds an ID3v1 tag with a title of its own, which both reads must find at the end of the
         // file.
         Tool({"id3v2", "-1", "-t", "Einser", p});
       },
       true},
      {"300 KB cover", "cbr128.mp3", [](P p) { Cover(p); }, true},
      {"300 KB cover, vbr", "vbr.mp3", [](P p) { Cover(p); }, true},
      {"300 KB cover, version 2.3", "lsf.mp3",
       [](P p) {
         Tool({"eyeD3", "--quiet", "--to-v2.3", "--add-image",
               FDir->File("cover.jpg") + ":FRONT_COVER:C", p});
       },
       true},
      {"version 2.4 with the footer flag", "cbr128.mp3",
       [](P p) {
         TextTag(p);
         Edit(p, [](TBytes& b) {
           // Taken before the footer goes in, which sits directly behind the declared body: for a
           // body of 300 it fills 310 to 319 and the audio starts at 320. It repeats the header,
           // flag included, with the letters reversed.
           const uint32_t end = DeclaredTagSize(b);
           b[kFlagsOffset] |= 0x10;
           TBytes footer(b.begin(), b.begin() + kTagHeaderSize);
           footer[0] = '3', footer[1] = 'D', footer[2] = 'I';
           b.insert(b.begin() + end, footer.begin(), footer.end());
         });
       },
       true},
      {"footer flag without the footer: search starts inside the audio", "cbr128.mp3",
       [](P p) {
         TextTag(p);
         // Ten bytes too many are now counted for the tag, so the search lands ten bytes inside
         // the first frame and has to find a later one.
         Edit(p, [](TBytes& b) { b[kFlagsOffset] |= 0x10; });
       },
       true},
      {"tag claims past the end", "cbr128.mp3",
       [](P p) {
         TextTag(p);
         // The declared end lies 1000 bytes behind the file's own end, so no audio is left to
         // search.
         Edit(p, [](TBytes& b) { SetDeclaredTagSize(b, static_cast<uint32_t>(b.size()) + 1000); });
       },
       false},
      {"unsynchronised tag claims past the end", "cbr128.mp3",
       [](P p) {
         Tool({"id3v2", "-2", "-t", "Titel", p});
         Edit(p, [](TBytes& b) {
           b[kFlagsOffset] |= 0x80;
           SetDeclaredTagSize(b, static_cast<uint32_t>(b.size()) + 1000);
         });
       },
       false},
      {"tag claims fewer bytes", "vbr.mp3",
       [](P p) {
         TextTag(p);
         // Ten header bytes and 14 of body: the rest of the real tag now lies before the audio as
         // junk that the search has to pass over.
         Edit(p, [](TBytes& b) { SetDeclaredTagSize(b, 24); });
       },
       true},
      {"junk between tag and audio", "noinfo.mp3",
       [](P p) {
         Cover(p);
         Edit(p, [](TBytes& b) {
           // More than the 64 KiB a full read fetches ahead and far more than the 4096 bytes of a
           // probe, so in neither mode does one fetch reach across it.
           TBytes junk(70000, 'j');
           // Looks like a frame header but has only filler where the next one would be, so the
           // search must not settle on it.
           const uint8_t fake[] = {0xFF, 0xFB, 0x90, 0x64};
           std::copy(std::begin(fake), std::end(fake), junk.begin() + 100);
           b.insert(b.begin() + DeclaredTagSize(b), junk.begin(), junk.end());
         });
       },
       true},
      {"body unreadable: a frame claims a gigabyte", "cbr128.mp3",
       [](P p) {
         Tool({"id3v2", "-2", "-t", "Titel", p});
         Edit(p, [](TBytes& b) {
           // The frame starts at 10 with a name of four letters, so its size follows at 14; 0x40
           // in the top byte makes that at least 1,073,741,824 bytes.
           b[kTagHeaderSize + 4] = 0x40;  // the first frame's size field
         });
       },
       true},
      {"unsynchronisation flag on a plain version 2.3 body", "lsf.mp3",
       [](P p) {
         Cover(p);
         Tool({"eyeD3", "--quiet", "--to-v2.3", p});
         // The body was never unsynchronised, so undoing it may spoil the frames of a full read;
         // the tag's length, and with it the start of the audio, must not change.
         Edit(p, [](TBytes& b) { b[kFlagsOffset] |= 0x80; });
       },
       true},
      {"extended header reaching past the tag and the file", "cbr128.mp3",
       [](P p) {
         Tool({"id3v2", "-2", "-t", "Titel", p});
         Edit(p, [](TBytes& b) {
           b[kFlagsOffset] |= 0x40;
           // With 0x7F in the top byte the size is at least 2,130,706,432, whatever the remaining
           // letters of the old frame name add.
           b[kTagHeaderSize] = 0x7F;  // extended header size, version 3: plain 32 bits
         });
       },
       true},
      {"version 2 with compression", "cbr128.mp3",
       [](P p) {
         TextTag(p);
         Edit(p, [](TBytes& b) {
           b[3] = 2;
           // In version 2 this bit means a compressed body, whereas in the later versions it
           // announces an extended header.
           b[kFlagsOffset] = 0x40;
         });
       },
       true},
      {"unknown major version", "cbr128.mp3",
       [](P p) {
         TextTag(p);
         Edit(p, [](TBytes& b) { b[3] = 5; });
       },
       true},
      {"no audio behind a cover", "",
       [](P p) {
         // The filler holds no 0xFF, without which no frame header can start.
         WriteBytes(p, TBytes(200000, 'x'));
         Cover(p);
       },
       false},
      {"empty file", "", [](P p) { WriteBytes(p, {}); }, false},
      {"shorter than a tag header", "",
       [](P p) {
         WriteBytes(p, {'I', 'D', '3', 4, 0});
       },
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = FDir->File("case.mp3");
    // copy_file refuses to overwrite, and a case without audio would otherwise find the file of
    // the case before it.
    std::filesystem::remove(path);
    if (!c.audio.empty()) {
      if (!std::filesystem::exists(FDir->File(c.audio))) continue;  // its encoder is missing
      std::filesystem::copy_file(FDir->File(c.audio), path);
    }
    c.change(path);
    ExpectSameView(path);
    TMP3File probe;
    probe.ProbeFile(path);
    // ExpectSameView has compared both reads, so checking the probe against the expected value
    // covers the full read too.
    EXPECT_EQ(probe.Valid(), c.valid);
  }
}

}  // namespace
}  // namespace rillwerk

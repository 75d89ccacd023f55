#include "convert/herkunft.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/taguebernahme.h"
#include "helpers/files.h"
#include "helpers/id3v2_frame_bytes.h"
#include "helpers/mpeg_frames.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"

namespace sondrel {
namespace {

namespace tf = rillwerk::testframes;

std::vector<uint8_t> Zufall(size_t anzahl) {
  std::vector<uint8_t> bytes(anzahl);
  uint32_t x = 2463534242u;
  for (uint8_t& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return bytes;
}

class Herkunft : public ::testing::Test {
 protected:
  std::string Marke(const std::vector<uint8_t>& bytes) {
    testhelpers::WriteBytes(FDatei, bytes);
    return HerkunftVon(FDatei);
  }
  testhelpers::TTempFolder FOrdner{"sondrel-herkunft"};
  std::string FDatei = FOrdner.File("ein.mp3");
};

// The mark tells the size and the bytes at eight places of 4 KiB from the
// first to the last byte; a file of up to 32 KiB is read whole.
TEST_F(Herkunft, TellsTheSizeAndTheBytesAtEightPlaces) {
  const size_t gross = 100000;
  const size_t stelle = 4096;
  const auto ort = [&](size_t i) { return (gross - stelle) * i / 7; };
  const std::vector<uint8_t> grosse = Zufall(gross);
  const std::string marke = Marke(grosse);
  EXPECT_EQ(marke.rfind("1:100000:", 0), 0u) << marke;
  EXPECT_EQ(marke.size(), std::string("1:100000:").size() + 16) << marke;
  EXPECT_EQ(Marke(grosse), marke);  // the same bytes in a file written anew

  const struct {
    const char* was;
    size_t wo;
    bool anders;
  } faelle[] = {
      {"the first byte", 0, true},
      {"the last byte", gross - 1, true},
      {"the last byte of the first place", stelle - 1, true},
      {"the first byte of the fourth place", ort(3), true},
      {"the last byte of the seventh place", ort(6) + stelle - 1, true},
      {"the first byte of the last place", ort(7), true},
      {"a byte between the first and the second place", stelle + 100, false},
      {"a byte between the sixth and the seventh place", ort(5) + stelle + 10, false},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.was);
    auto bytes = grosse;
    bytes[fall.wo] ^= 0x20;
    EXPECT_EQ(Marke(bytes) != marke, fall.anders);
  }
  auto laenger = grosse;
  laenger.push_back(0);
  EXPECT_NE(Marke(laenger), marke);

  const std::vector<uint8_t> klein = Zufall(8 * stelle);
  const std::string kleine = Marke(klein);
  for (size_t wo : {size_t{0}, stelle + 100, 5 * stelle + 7, klein.size() - 1}) {
    auto bytes = klein;
    bytes[wo] ^= 0x20;
    EXPECT_NE(Marke(bytes), kleine) << wo;
  }
  EXPECT_EQ(Marke({}).rfind("1:0:", 0), 0u);
}

TEST_F(Herkunft, NoFileNoMark) {
  EXPECT_EQ(HerkunftVon(FOrdner.File("fehlt.mp3")), "");
  std::filesystem::create_directory(FOrdner.File("ordner.mp3"));
  EXPECT_EQ(HerkunftVon(FOrdner.File("ordner.mp3")), "");
}

// A plain file that cannot be opened: one of the kernel's that nobody may
// read, not even root, who reads any file of a disk.
TEST_F(Herkunft, NoMarkOfAFileThatCannotBeRead) {
  const std::string schreibbar = "/proc/sys/vm/compact_memory";
  if (!std::filesystem::is_regular_file(schreibbar) || !testhelpers::ReadBytes(schreibbar).empty())
    GTEST_SKIP() << "no file here that may be written but not read";
  EXPECT_EQ(HerkunftVon(schreibbar), "");
}

// A named pipe in an input's place has no size to tell; it is not taken
// for an empty file.
TEST_F(Herkunft, NoMarkOfANamedPipe) {
  SKIP_WITHOUT_TOOL("mkfifo");
  const std::string rohr = FOrdner.File("rohr.mp3");
  ASSERT_EQ(0, testhelpers::RunTool({"mkfifo", rohr}).status);
  EXPECT_EQ(HerkunftVon(rohr), "");
  EXPECT_NE(Marke({}), "");
}

// The copy carries the mark of its source in the tag step's frame; a copy
// without one (another owner's private frame, no tag) carries none, and
// StammtVon holds only for the source as it is.
TEST_F(Herkunft, TheCopyCarriesTheMarkOfItsSource) {
  const auto audio = tf::TBytes().Frames(tf::Mpeg1Layer3_128k_44100(), tf::kLen128k44100, 10).Get();
  testhelpers::WriteBytes(FDatei, Zufall(50000));
  const std::string kopie = FOrdner.File("kopie.mp3");
  using rillwerk::frametest::Hex;
  using rillwerk::frametest::Raw;
  using rillwerk::frametest::operator+;
  // Version 3, one private frame of 16 bytes: "jemand", NUL, the data.
  const auto fremd = Raw("ID3") + Hex("03 00 00 00 00 00 1A") + Raw("PRIV") +
                     Hex("00 00 00 10 00 00") + Raw("jemand") + Hex("00") + Raw("1:50000:0");
  for (const auto& bytes : {audio, fremd + audio}) {
    testhelpers::WriteBytes(kopie, bytes);
    EXPECT_EQ(HerkunftIn(kopie), "");
    EXPECT_FALSE(StammtVon(kopie, FDatei));
    // No mark is no match for an input that has none either.
    EXPECT_FALSE(StammtVon(kopie, FOrdner.File("fehlt.mp3")));
  }
  // Sources without a tag and with one of version 2.2 (whose private
  // frame is "PRV") and 2.4: the copy's tag, in the source's version.
  const std::vector<uint8_t> tags[] = {
      {},
      Raw("ID3") + Hex("02 00 00 00 00 00 0B") + Raw("TT2") + Hex("00 00 05 00") + Raw("Alt!"),
      Raw("ID3") + Hex("04 00 00 00 00 00 0F") + Raw("TIT2") + Hex("00 00 00 05 00 00 00") +
          Raw("Neu!"),
  };
  for (const auto& tag : tags) {
    SCOPED_TRACE(tag.empty() ? 0 : tag[3]);
    testhelpers::WriteBytes(FDatei, tag + Zufall(50000));
    testhelpers::WriteBytes(kopie, audio);
    ASSERT_TRUE(UebertrageTags(FDatei, kopie, HerkunftVon(FDatei)).Geschrieben);
    EXPECT_EQ(testhelpers::ReadBytes(kopie)[3], tag.empty() ? 3 : tag[3]);
    EXPECT_EQ(HerkunftIn(kopie), HerkunftVon(FDatei));
    EXPECT_TRUE(StammtVon(kopie, FDatei));
    EXPECT_FALSE(StammtVon(kopie, FOrdner.File("fehlt.mp3")));
  }
  testhelpers::WriteBytes(FDatei, Zufall(50001));
  EXPECT_FALSE(StammtVon(kopie, FDatei));
  ASSERT_TRUE(UebertrageTags(FDatei, kopie, "").Geschrieben);
  EXPECT_EQ(HerkunftIn(kopie), "");
}

}  // namespace
}  // namespace sondrel

/*
 * Checks the frame table from three sides: sampled rows against literal IDs and descriptions, the
 * whole table against the ID rules, and the lookup against IDs that are shared, absent or
 * placeholders. The tests go through the public functions, so a wrong column or a shifted row
 * shows up as a wrong string.
 */
#include "id3/id3v2_frame_ids.h"

#include <gtest/gtest.h>

namespace rillwerk {
namespace {

struct RowCase {
  TFrameIDs id;
  const char* v2;
  const char* v3;
  const char* v4;
  const char* description;
};

// The samples favour rows whose IDs differ between versions or are missing in one. The first and
// last rows are among them, so rows shifted against the enumerators show up at the end.
TEST(FrameTable, RowsCarryTheirIDsPerVersion) {
  const RowCase cases[] = {
      {IDv2_UNKNOWN, "XXX", "XXXX", "XXXX", "Unknown/experimental Frame"},
      {IDv2_RillwerkExperimental, "XMP", "XMP3", "XMP3", "Rillwerk experimental Frame"},
      {IDv2_YEAR, "TYE", "TYER", "TDRC", "Year"},
      {IDv2_ORIGINALRELEASEYEAR, "TOR", "TORY", "TDOR", "Original release year"},
      {IDv2_FILEOWNER, "---", "TOWN", "TOWN", "File owner/licensee"},
      {IDv2_RECORDINGTIME, "---", "----", "TDRC", "Recording time"},
      {IDv2_USERDEFINEDTEXT, "TXX", "TXXX", "TXXX", "User defined text information frame"},
      {IDv2_LYRICS, "ULT", "USLT", "USLT", "Unsychronized lyric/text transcription"},
      {IDv2_EQUALIZATION, "EQU", "EQUA", "EQU2", "Equalization"},
      {IDv2_VOLUMEADJUSTMENT, "RVA", "RVAD", "RVA2", "Relative volume adjustment"},
      {IDv2_PRIVATE, "PRV", "PRIV", "PRIV", "Private frame"},
      {IDv2_INVOLVEDPEOPLE, "IPL", "IPLS", "TIPL", "Involved people list"},
      {IDv2_ENCRYPTEDMETAFRAME, "CRM", "----", "----", "Encrypted meta frame"},
      {IDv2_SIZE, "TSI", "TSIZ", "----", "Size"},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(FrameIDString(c.id, 2), c.v2);
    EXPECT_EQ(FrameIDString(c.id, 3), c.v3);
    EXPECT_EQ(FrameIDString(c.id, 4), c.v4);
    EXPECT_EQ(FrameDescription(c.id), c.description);
  }
}

// A mistyped row would show up as an ID of the wrong length or alphabet.
TEST(FrameTable, EveryRowIsWellFormed) {
  for (size_t row = 0; row < kFrameIDCount; ++row) {
    const auto id = static_cast<TFrameIDs>(row);
    SCOPED_TRACE(row);
    EXPECT_FALSE(FrameDescription(id).empty());
    for (uint8_t version : {2, 3, 4}) {
      const std::string s = FrameIDString(id, version);
      // The placeholder must be as wide as the version's IDs, so "---" in a four-character column
      // fails here.
      const std::string none = version == 2 ? "---" : "----";
      EXPECT_TRUE(s == none || IsValidFrameID(s, version)) << s;
    }
  }
}

TEST(FrameTable, OutOfRangeRowsAreEmpty) {
  // kFrameIDCount is 91 and IDv2_SIZE, the last row, is 90, so this is the first value past the
  // table.
  EXPECT_EQ(FrameIDString(static_cast<TFrameIDs>(kFrameIDCount), 3), "");
  EXPECT_EQ(FrameDescription(static_cast<TFrameIDs>(kFrameIDCount)), "");
}

TEST(FrameTable, ValidFrameIDs) {
  const struct {
    const char* id;
    uint8_t version;
    bool valid;
  } cases[] = {
      {"TIT2", 3, true},  {"TIT2", 4, true},  {"TIT2", 2, false}, {"TT2", 2, true},
      {"TT2", 3, false},  {"tit2", 3, false}, {"TI 2", 3, false}, {"T1T2", 4, true},
      {"----", 4, false}, {"---", 2, false},  {"", 3, false},     {"TIT2\x01", 3, false},
  };
  // Both rules are covered: "TIT2\x01" fails on its length of five, while "TI 2" has the right
  // length and fails on the space.
  for (const auto& c : cases) EXPECT_EQ(IsValidFrameID(c.id, c.version), c.valid) << c.id;
}

TEST(FrameTable, FindTakesTheFirstMatchingRow) {
  EXPECT_EQ(FindFrameID("TDRC", 4), IDv2_YEAR);  // shared with the recording time
  EXPECT_EQ(FindFrameID("TDRC", 3), std::nullopt);
  EXPECT_EQ(FindFrameID("TYER", 4), std::nullopt);
  EXPECT_EQ(FindFrameID("XXXX", 3), IDv2_UNKNOWN);
  EXPECT_EQ(FindFrameID("TSI", 2), IDv2_SIZE);
  // Without the validity check this would hit the IDv2_ENCRYPTEDMETAFRAME row, the first with
  // "----" in the version 4 column.
  EXPECT_EQ(FindFrameID("----", 4), std::nullopt);
  EXPECT_EQ(FindFrameID("---", 2), std::nullopt);
}

}  // namespace
}  // namespace rillwerk

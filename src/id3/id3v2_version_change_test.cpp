/*
 * Checks the change of version on tags built in memory from hex bodies. Fill makes a tag from a
 * table of IDs and bodies, ChangeTagVersion rewrites it, and FramesOf turns the result back into
 * such a table for comparison. One test covers changes that succeed, one those that are refused
 * and must leave the tag alone, and the last one chapters and frame flags, which the tables cannot
 * express.
 */
#include "id3/id3v2_version_change.h"

#include <gtest/gtest.h>

#include <map>

#include "helpers/id3v2_frame_bytes.h"
#include "id3/id3v2_chapters.h"
#include "id3/id3v2_frame_records.h"

namespace rillwerk {
namespace {

using namespace frametest;

using TFrameList = std::vector<std::pair<std::string, std::string>>;  // (ID, body in hex)

// Gives the frames and the tag the same version, which is what decides the way Convert takes.
void Fill(TID3v2Tag& tag, uint8_t version, const TFrameList& frames) {
  std::vector<std::unique_ptr<TID3v2Frame>> made;
  for (const auto& [id, body] : frames)
    made.push_back(std::make_unique<TID3v2Frame>(WithBody(id, version, Hex(body))));
  tag.ReplaceFrames({version, 0}, std::move(made));
}

// The inverse of Fill. Order counts in the comparison, so a frame that changes its place fails a
// case as well.
TFrameList FramesOf(const TID3v2Tag& tag) {
  TFrameList frames;
  for (const auto& frame : tag.Frames) {
    std::string hex;
    for (uint8_t b : Body(*frame)) {
      static const char digits[] = "0123456789ABCDEF";
      // Writes the high half of the byte, then the low one: 0xC3 gives "C3". The space goes in
      // front of all but the first byte, so that the text matches the tables exactly.
      hex += std::string(hex.empty() ? "" : " ") + digits[b >> 4] + digits[b & 15];
    }
    frames.emplace_back(frame->FrameIDString(), hex);
  }
  return frames;
}

// The version 2.2 case to 2.4 passes through both steps, TYE to TYER to TDRC. The "A/B" in TPE1
// shows that a joined text is not split again on the way up.
TEST(VersionChange, FramesThatDifferAreMappedOrDroppedByTheTables) {
  // `notices` is a number only: the stamp with seconds expects 2, one for the parts it became and
  // one for the seconds lost, while plain renames expect 0.
  const struct {
    const char* what;
    uint8_t from, to;
    TFrameList before, after;
    size_t notices;
  } cases[] = {
      {"the recording time in parts becomes one stamp",
       3,
       4,
       {{"TIT2", "00 41"},
        {"TYER", "00 32 30 32 31"},
        {"TDAT", "00 30 33 30 35"},
        {"TIME", "00 31 34 33 30"}},
       {{"TIT2", "00 41"}, {"TDRC", "00 32 30 32 31 2D 30 35 2D 30 33 54 31 34 3A 33 30"}},
       1},
      {"a year alone stays a year",
       3,
       4,
       {{"TYER", "00 31 39 39 39"}},
       {{"TDRC", "00 31 39 39 39"}},
       0},
      {"renamed frames",
       3,
       4,
       {{"TORY", "00 31 39 38 30"}, {"IPLS", "00 61 00 62"}},
       {{"TDOR", "00 31 39 38 30"}, {"TIPL", "00 61 00 62"}},
       0},
      {"frames without a later form are dropped",
       3,
       4,
       {{"TRDA", "00 78"},
        {"TSIZ", "00 31"},
        {"RVAD", "00"},
        {"EQUA", "00"},
        {"TPE1", "00 41 2F 42"}},
       {{"TPE1", "00 41 2F 42"}},
       4},
      {"the stamp comes apart",
       4,
       3,
       {{"TDRC", "03 32 30 32 31 2D 30 35 2D 30 33 54 31 34 3A 33 30 3A 31 35"}},
       {{"TYER", "00 32 30 32 31"}, {"TDAT", "00 30 33 30 35"}, {"TIME", "00 31 34 33 30"}},
       2},
      {"several values are joined, UTF-8 becomes 8-bit or UTF-16",
       4,
       3,
       {{"TPE1", "00 41 00 42"}, {"TALB", "03 C3 A4"}, {"TCOM", "03 E2 82 AC"}},
       {{"TPE1", "00 41 2F 42"}, {"TALB", "00 E4"}, {"TCOM", "01 FF FE AC 20"}},
       1},
      {"frames version 2.3 lacks are dropped, the sort orders kept",
       4,
       3,
       {{"TMOO", "00 61"},
        {"TDRL", "00 32 30 32 31"},
        {"RVA2", "74 00 01 00 00 00"},
        {"TSOP", "00 61"}},
       {{"TSOP", "00 61"}},
       3},
      {"the people lists become one",
       4,
       3,
       {{"TIPL", "00 61 00 62"}, {"TMCL", "00 63 00 64"}},
       {{"IPLS", "00 61 00 62 00 63 00 64"}},
       1},
      {"the original release year",
       4,
       3,
       {{"TDOR", "00 31 39 38 30 2D 30 31"}},
       {{"TORY", "00 31 39 38 30"}},
       1},
      {"a comment in UTF-8",
       4,
       3,
       {{"COMM", "03 64 65 75 00 C3 A4"}},
       {{"COMM", "01 64 65 75 FF FE 00 00 FF FE E4 00"}},
       0},
      {"other frames byte for byte",
       4,
       3,
       {{"PRIV", "6F 00 01 02"}, {"WOAR", "68 74"}},
       {{"PRIV", "6F 00 01 02"}, {"WOAR", "68 74"}},
       0},
      {"version 2.2 frames get their later IDs",
       2,
       4,
       {{"TT2", "00 41"}, {"TYE", "00 31 39 39 39"}, {"COM", "00 65 6E 67 00 78"}},
       {{"TIT2", "00 41"}, {"TDRC", "00 31 39 39 39"}, {"COMM", "00 65 6E 67 00 78"}},
       0},
      {"a version 2.2 picture gets a MIME type",
       2,
       3,
       {{"PIC", "00 50 4E 47 03 00 89 50 4E 47 0D 0A 1A 0A"}},
       {{"APIC", "00 69 6D 61 67 65 2F 70 6E 67 00 03 00 89 50 4E 47 0D 0A 1A 0A"}},
       0},
  };
  for (const auto& c : cases) {
    TID3v2Tag tag;
    Fill(tag, c.from, c.before);
    const TVersionChange change = ChangeTagVersion(tag, c.to);
    EXPECT_TRUE(change.done) << c.what << ": " << change.why;
    EXPECT_EQ(tag.Version().Major, c.to) << c.what;
    EXPECT_EQ(FramesOf(tag), c.after) << c.what;
    EXPECT_EQ(change.notices.size(), c.notices) << c.what;
    // FramesOf shows IDs and bodies only, so a frame left with its old version number would go
    // unnoticed without this.
    for (const auto& frame : tag.Frames) EXPECT_EQ(frame->Version(), c.to) << c.what;
  }
}

// In the GEOB and TCP cases a text frame that can be converted comes first. It has already been
// carried when the refusal comes, so the test would catch a change made to the tag frame by frame.
TEST(VersionChange, FramesThatCannotBeCarriedLeaveTheTagAsItWas) {
  const struct {
    const char* what;
    uint8_t from, to;
    TFrameList frames;
    const char* why;
  } cases[] = {
      {"an object in UTF-8", 4, 3, {{"TIT2", "00 41"}, {"GEOB", "03 00 61 00 62 00"}}, "GEOB"},
      {"a version 2.2 frame without a later form",
       2,
       3,
       {{"TT2", "00 41"}, {"TCP", "00 31"}},
       "TCP"},
      {"an encrypted meta frame", 2, 4, {{"CRM", "00"}}, "CRM"},
      {"down to 2.2", 3, 2, {{"TIT2", "00 41"}}, "ID3v2.3 or ID3v2.4"},
  };
  for (const auto& c : cases) {
    TID3v2Tag tag;
    Fill(tag, c.from, c.frames);
    const TVersionChange change = ChangeTagVersion(tag, c.to);
    EXPECT_FALSE(change.done) << c.what;
    // `why` is searched for the frame ID or a part of the message, which leaves the rest of the
    // wording free.
    EXPECT_NE(change.why.find(c.why), std::string::npos) << change.why;
    EXPECT_EQ(tag.Version().Major, c.from) << c.what;
    EXPECT_EQ(FramesOf(tag), c.frames) << c.what;
  }
  // A compressed frame cannot be rewritten in the other version's layout.
  TID3v2Tag tag;
  std::vector<std::unique_ptr<TID3v2Frame>> frames;
  // Built from raw bytes because the flags matter here: a size of 2, then 00 80, the compression
  // flag of version 2.3. The body is never unpacked, so it need not be real compressed data.
  frames.push_back(
      std::make_unique<TID3v2Frame>(ReadFrame(3, Raw("TIT2") + Hex("00000002 0080 00 41"))));
  tag.ReplaceFrames({3, 0}, std::move(frames));
  const TVersionChange change = ChangeTagVersion(tag, 4);
  EXPECT_FALSE(change.done);
  EXPECT_NE(change.why.find("compressed"), std::string::npos);
}

// Starts from a version 2.4 tag, since the flag bits and the frames inside the chapters both have
// to change on the way down to 2.3.
TEST(VersionChange, ChaptersFlagsAndTheGroupByteComeAlong) {
  TID3v2Tag tag;
  // Sets the version of the empty tag before SetChapters adds its frames.
  tag.ReplaceFrames({4, 0}, {});
  std::string why;
  ASSERT_TRUE(SetChapters(tag, {{0, "Eins"}, {1000, "Zwei"}}, 2000, why));
  // A read-only grouped frame: 0x10 status and 0x40 format in version 2.4.
  tag.Frames.push_back(
      std::make_unique<TID3v2Frame>(ReadFrame(4, Raw("TPE1") + Hex("00000003 1040 07 00 41"))));
  ASSERT_TRUE(ChangeTagVersion(tag, 3).done);
  const auto marks = ChapterMarks(tag);
  // Stops the test here if the count is wrong, as marks[1] is read next.
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[1].title, "Zwei");
  TChapterContent chapter;
  ASSERT_TRUE(tag.Frames[1]->GetChapter(chapter));
  // The inner title frame must have been converted too, not merely copied inside the body of its
  // chapter.
  EXPECT_EQ(chapter.subFrames[0]->Version(), 3);
  // The size of 3 counts the group byte 07 and the two bytes of text. The flags 10 40 have moved
  // to 20 20, the places of read-only and grouped in version 2.3.
  EXPECT_EQ(Written(*tag.Frames.back()), Raw("TPE1") + Hex("00000003 2020 07 00 41"));
}

}  // namespace
}  // namespace rillwerk

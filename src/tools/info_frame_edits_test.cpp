#include "tools/info_frame_edits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "helpers/files.h"
#include "helpers/mpeg_frames.h"
#include "helpers/temp_folder.h"

namespace sondrel {
namespace {

using rillwerk::TID3v2Frame;

class InfoFrameEdits : public ::testing::Test {
 protected:
  // Adds a frame of the tag's version (2.3 unless the test changed it).
  TID3v2Frame& Add(const std::string& id) {
    auto& frames = FFile.ID3v2Tag().Frames;
    frames.push_back(std::make_unique<TID3v2Frame>(id, FFile.ID3v2Tag().Version().Major));
    return *frames.back();
  }
  void AddComment(const std::string& language, const std::string& description,
                  const std::string& text) {
    Add("COMM").SetCommentsLyrics(language, description, text);
  }

  // Makes the edits of --set ("ID=VALUE") and --delete ("-ID"); the reason
  // when they cannot be made, "" when they were.
  std::string Edit(const std::vector<std::string>& edits) {
    TInfoOptions options;
    for (const std::string& e : edits) {
      if (e[0] == '-') {
        options.frameEdits.push_back({true, e.substr(1), ""});
      } else {
        const size_t equals = e.find('=');
        options.frameEdits.push_back({false, e.substr(0, equals), e.substr(equals + 1)});
      }
    }
    return Apply(options);
  }
  std::string Apply(const TInfoOptions& options) {
    std::vector<std::string> notices;
    std::string why;
    return ApplyID3v2Edits(options, FInputs, FFile, "", notices, why) ? "" : why;
  }

  // "ID=value|value" for each frame, in order; comments as
  // "COMM(language,description)=text", pictures as "APIC(type,description)=bytes".
  std::vector<std::string> Frames() const {
    std::vector<std::string> shown;
    for (const auto& frame : FFile.ID3v2Tag().Frames) {
      const std::string id = frame->FrameIDString();
      std::string text;
      if (id == "COMM") {
        std::string language, description;
        text = frame->GetCommentsLyrics(language, description);
        shown.push_back("COMM(" + language + "," + description + ")=" + text);
        continue;
      }
      if (id == "APIC") {
        std::string mime, description;
        uint8_t type = 0;
        platform::TMemoryStream data;
        frame->GetPicture(mime, type, description, data);
        const auto& bytes = data.Bytes();
        shown.push_back("APIC(" + std::to_string(type) + "," + description +
                        ")=" + std::string(bytes.begin(), bytes.end()));
        continue;
      }
      std::string description;
      const std::vector<std::string> values =
          id == "TXXX" ? frame->GetUserTextList(description) : frame->GetTextList();
      for (const std::string& v : values) text += (text.empty() ? "" : "|") + v;
      shown.push_back(id + (id == "TXXX" ? "(" + description + ")" : "") + "=" + text);
    }
    return shown;
  }

  rillwerk::TMP3File FFile;
  TEditInputs FInputs;
};

using TShown = std::vector<std::string>;

// One --set replaces the values of its frame, a second one of the same key
// in the same run adds a value (an ID3v2.3 tag joins them with "/"); a
// --delete in between starts it anew. Of
// several frames of one ID the first takes the value and the others go.
TEST_F(InfoFrameEdits, SetReplacesThenAddsValues) {
  Add("TIT2").SetTextList({"alt"});
  Add("TPE1").SetTextList({"Band"});
  Add("TIT2").SetTextList({"zweiter"});
  EXPECT_EQ("", Edit({"TIT2=a", "TIT2=b"}));
  EXPECT_EQ(Frames(), (TShown{"TIT2=a/b", "TPE1=Band"}));

  EXPECT_EQ("", Edit({"TIT2=c"}));  // a new run: replaced again
  EXPECT_EQ(Frames(), (TShown{"TIT2=c", "TPE1=Band"}));

  EXPECT_EQ("", Edit({"TPE1=x", "-TPE1", "TPE1=y", "TXXX:k=1", "TXXX:k=2", "TXXX:j=3"}));
  EXPECT_EQ(Frames(), (TShown{"TIT2=c", "TPE1=y", "TXXX(k)=1/2", "TXXX(j)=3"}));

  EXPECT_EQ("", Edit({"TXXX:k=", "TIT2="}));  // an empty value removes the frame
  EXPECT_EQ(Frames(), (TShown{"TPE1=y", "TXXX(j)=3"}));
}

// A key without description names every frame of its ID, one with a
// description only those, and a language narrows a comment further. A
// comment that is set keeps its language unless the key gives one.
TEST_F(InfoFrameEdits, DescriptionAndLanguageNarrowTheFrames) {
  AddComment("deu", "Notiz", "eins");
  AddComment("eng", "Notiz", "two");
  AddComment("deu", "Quelle", "Radio");
  EXPECT_EQ("", Edit({"-COMM:Notiz:eng"}));
  EXPECT_EQ(Frames(), (TShown{"COMM(deu,Notiz)=eins", "COMM(deu,Quelle)=Radio"}));
  EXPECT_EQ("", Edit({"COMM:Notiz=neu", "COMM:Quelle:fra=Radio X", "COMM:Neu=drei"}));
  EXPECT_EQ(Frames(), (TShown{"COMM(deu,Notiz)=neu", "COMM(deu,Quelle)=Radio",
                              "COMM(fra,Quelle)=Radio X", "COMM(eng,Neu)=drei"}));
  EXPECT_EQ("", Edit({"-COMM"}));
  EXPECT_TRUE(Frames().empty());
}

// A frame only the other version has is refused, and the edits stop there;
// an ID3v2.2 tag takes no four-letter ID at all.
TEST_F(InfoFrameEdits, FramesOfTheOtherVersionAreRefused) {
  EXPECT_NE(Edit({"TDRC=2024"}).find("ID3v2.4 has it"), std::string::npos);
  EXPECT_NE(Edit({"TIT2=a", "TYER=1999", "TDRC=2024", "TIT3=b"}).find("--set TDRC"),
            std::string::npos);
  EXPECT_EQ(Frames(), (TShown{"TIT2=a", "TYER=1999"}));

  FFile.ID3v2Tag().ReplaceFrames({2, 0}, {});
  EXPECT_NE(Edit({"-TIT2"}).find("three letters"), std::string::npos);
}

// Pictures: --delete-pictures goes first, then each picture replaces the
// one of its type and description or is added.
TEST_F(InfoFrameEdits, PicturesReplaceTheirTypeAndDescription) {
  platform::TMemoryStream old(std::vector<uint8_t>{'o', 'l', 'd'});
  Add("APIC").SetPicture("image/png", 3, "", old);
  platform::TMemoryStream back(std::vector<uint8_t>{'b'});
  Add("APIC").SetPicture("image/png", 4, "", back);
  FInputs.pictures.push_back({"f.png", "image/png", 3, "", {'n', 'e', 'w'}});
  FInputs.pictures.push_back({"g.png", "image/png", 3, "klein", {'k'}});
  TInfoOptions options;
  EXPECT_EQ("", Apply(options));
  EXPECT_EQ(Frames(), (TShown{"APIC(3,)=new", "APIC(4,)=b", "APIC(3,klein)=k"}));

  options.deletePictures = true;
  FInputs.pictures.resize(1);
  EXPECT_EQ("", Apply(options));
  EXPECT_EQ(Frames(), (TShown{"APIC(3,)=new"}));
}

// The last chapter ends with the audio. A stream of several bit rates with
// no VBR header holds fewer frames than its bytes at the first frame's
// length: where every frame is whole they are counted; a stream broken off
// keeps the count of the search.
TEST(PlayingTime, CountsTheFramesOfAWholeStream) {
  using rillwerk::testframes::TBytes;
  rillwerk::testframes::THeaderBits low, high;  // MPEG-1 Layer III, 44100 Hz
  low.bitrate = 1;                              // 32 kbit/s, 104 bytes
  high.bitrate = 14;                            // 320 kbit/s, 1044 bytes
  const std::vector<uint8_t> cut(500, 0);
  struct TCase {
    const char* name;
    TBytes bytes;
    uint32_t ms;
  };
  const TCase cases[] = {
      {"one rate", TBytes().Frames(low, 104, 10), 261},
      {"two rates", TBytes().Frames(low, 104, 5).Frames(high, 1044, 5), 261},
      {"two rates, cut", TBytes().Frames(low, 104, 3).Frames(high, 1044, 3).Append(cut), 966},
  };
  testhelpers::TTempFolder folder;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("a.mp3");
    testhelpers::WriteBytes(path, c.bytes.Get());
    rillwerk::TMP3File file;
    file.ReadFromFile(path);
    EXPECT_EQ(PlayingTimeMs(file, path), c.ms);
  }
}

}  // namespace
}  // namespace sondrel

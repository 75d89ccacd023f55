/*
 * Drives the tag class's accessors on small in-memory tags, without touching the disk. Tests begin
 * with an empty tag of a chosen major version, store values through the setters and read them back
 * through the matching getters. They also look at the tag's frame list, because its length, order
 * and IDs show whether a setter added, changed or removed a frame, which the getters alone can't
 * tell. Where the versions differ, as for years, dates and allowed frame kinds, the same call is
 * repeated on tags of several versions.
 */
#include <gtest/gtest.h>

#include "id3/id3_genres.h"
#include "id3/id3v2_tag.h"

using namespace rillwerk;
using Bytes = std::vector<uint8_t>;

namespace {

// An empty tag of the given major version, as read from a stream.
std::unique_ptr<TID3v2Tag> EmptyTag(uint8_t major) {
  // Ten header bytes with a size field of 4, then four zero bytes of padding: a complete 14-byte
  // tag without a frame.
  platform::TMemoryStream s(Bytes{'I', 'D', '3', major, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0});
  auto tag = std::make_unique<TID3v2Tag>();
  // EXPECT rather than ASSERT, since an ASSERT can't be used in a function that returns a value.
  EXPECT_EQ(MP3ERR_None, tag->ReadFromStream(s));
  EXPECT_EQ(major, tag->Version().Major);
  return tag;
}

// Keeps the order of the frames, so a comparison with the result checks positions as well as IDs.
std::vector<std::string> IDs(const std::vector<TID3v2Frame*>& frames) {
  std::vector<std::string> ids;
  for (auto* f : frames) ids.push_back(f->FrameIDString());
  return ids;
}

std::vector<std::string> IDs(const TID3v2Tag& tag) { return IDs(tag.GetAllFrames()); }

// Reads the raw text of the frames in tag order, past the rules that getters such as Year() apply.
std::vector<std::string> Texts(const TID3v2Tag& tag) {
  std::vector<std::string> texts;
  for (const auto& f : tag.Frames) texts.push_back(f->GetText());
  return texts;
}

}  // namespace

TEST(TagAccessors, TextPropertiesUseTheVersionsIDs) {
  // The year's ID differs in all three versions, the title's only between 2.2 and the later two.
  for (auto [major, year, title] : {std::tuple{2, "TYE", "TT2"}, std::tuple{3, "TYER", "TIT2"},
                                    std::tuple{4, "TDRC", "TIT2"}}) {
    auto tag = EmptyTag(static_cast<uint8_t>(major));
    tag->SetTitle("Грусть 悲しみ");
    tag->SetYear("2020");
    // The title comes first because it was set first: new frames are added at the end.
    EXPECT_EQ((std::vector<std::string>{title, year}), IDs(*tag));
    EXPECT_EQ("Грусть 悲しみ", tag->Title());
    EXPECT_EQ("2020", tag->Year());
    // A second value goes into the existing frame, and the empty one further down removes that
    // frame, leaving only the year.
    tag->SetTitle("Ändern");
    EXPECT_EQ("Ändern", tag->Title());
    tag->SetTitle("");
    EXPECT_EQ((std::vector<std::string>{year}), IDs(*tag));
  }
}

TEST(TagAccessors, KindsMissingInTheVersionAreIgnored) {
  auto v3 = EmptyTag(3);
  // Version 2.3 has no frame for the encoding time, so neither setter may add one. The same call
  // on the 2.4 tag below makes a TDEN frame.
  v3->SetText(IDv2_ENCODINGTIME, "2020-01-01");
  v3->SetURL(IDv2_ENCODINGTIME, "x");
  EXPECT_TRUE(v3->Frames.empty());
  v3->SetURL(IDv2_ARTISTURL, "https://example.org");
  // The kind exists but holds a URL. The text setter has to leave it alone, neither adding a frame
  // nor overwriting the address.
  v3->SetText(IDv2_ARTISTURL, "not a text frame");
  EXPECT_EQ((std::vector<std::string>{"WOAR"}), IDs(*v3));
  EXPECT_EQ("https://example.org", v3->GetURL(IDv2_ARTISTURL));

  auto v4 = EmptyTag(4);
  v4->SetText(IDv2_ENCODINGTIME, "2020-01-01");
  EXPECT_EQ((std::vector<std::string>{"TDEN"}), IDs(*v4));
}

// A plain year has to be a number from 1 to 9999 and is stored with four digits: " 7 " loses its
// spaces and becomes "0007". Other input, such as "0", "12345" or "ca. 1950", counts as empty and
// removes the year.
TEST(TagAccessors, YearRules) {
  struct Case {
    const char* value;
    const char* stored;  // "" = no year frame
  } cases[] = {{"2020", "2020"}, {" 7 ", "0007"},  {"99", "0099"}, {"abcd", ""},     {"0", ""},
               {"12345", ""},    {"9999", "9999"}, {"-5", ""},     {"ca. 1950", ""}, {"", ""}};
  for (const auto& c : cases) {
    for (uint8_t major : {2, 3, 4}) {
      auto tag = EmptyTag(major);
      // Starts from a full timestamp, which takes three frames in versions 2.2 and 2.3. After the
      // next call one frame or none may be left, so a stale date or time frame would show in the
      // count.
      tag->SetYear("1999-01-02T03:04");
      tag->SetYear(c.value);
      EXPECT_EQ(c.stored, tag->Year()) << c.value << " in version " << int{major};
      // The date and time of the old value go with it.
      EXPECT_EQ(*c.stored ? 1u : 0u, tag->Frames.size()) << c.value << " in version " << int{major};
    }
  }
}

// Version 2.4 keeps a timestamp whole in one frame. The older versions split it into year, day
// with month, and hour with minute: "2021-05-03T14:30:15" becomes "2021", "0305" and "1430", and
// the seconds are lost. A part is written only when complete, so an hour without minutes gives no
// time frame and a month without a day no date frame.
TEST(TagAccessors, TimestampsAreKeptInTheFramesOfTheVersion) {
  struct Case {
    const char* value;
    std::vector<std::string> v4;  // TDRC
    std::vector<std::string> v3;  // TYER, TDAT, TIME (TYE, TDA, TIM in version 2.2)
    const char* readsInOlder;     // what is left of the value in versions 2.3 and 2.2
  } cases[] = {
      {"2021-05-03", {"2021-05-03"}, {"2021", "0305"}, "2021-05-03"},
      {"2021-05-03T14:30:15",
       {"2021-05-03T14:30:15"},
       {"2021", "0305", "1430"},
       "2021-05-03T14:30"},
      {"2021-05-03T14", {"2021-05-03T14"}, {"2021", "0305"}, "2021-05-03"},
      {"2021-05", {"2021-05"}, {"2021"}, "2021"},
      {" 812-01-09T08:00", {}, {}, ""},
  };
  for (const auto& c : cases) {
    auto v4 = EmptyTag(4);
    v4->SetYear(c.value);
    EXPECT_EQ(c.v4, Texts(*v4)) << c.value;
    EXPECT_EQ(std::string(c.v4.empty() ? "" : c.v4[0]), v4->Year()) << c.value;
    // The count constructor gives one "TDRC" or, for the rejected value, an empty list. That value
    // shows that a timestamp's year isn't padded the way a lone " 7 " is.
    EXPECT_EQ((std::vector<std::string>(c.v4.size(), "TDRC")), IDs(*v4)) << c.value;

    const std::pair<uint8_t, std::vector<std::string>> older[] = {{3, {"TYER", "TDAT", "TIME"}},
                                                                  {2, {"TYE", "TDA", "TIM"}}};
    for (const auto& [major, ids] : older) {
      auto tag = EmptyTag(major);
      tag->SetYear(c.value);
      EXPECT_EQ(c.v3, Texts(*tag)) << c.value << " in version " << int{major};
      // Taking the first IDs of the list is enough, because in these cases a time frame never
      // comes without a date frame, nor a date frame without a year.
      EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + c.v3.size()), IDs(*tag))
          << c.value << " in version " << int{major};
      EXPECT_EQ(c.readsInOlder, tag->Year()) << c.value << " in version " << int{major};
    }
  }
}

// Reading joins the three frames only as far as they make sense together. "2412" is 24 December,
// giving "2004-12-24", while "3102" would be 31 February and is dropped along with the time. A
// time without a valid date is ignored, and a year that isn't a plain number is returned as it
// stands.
TEST(TagAccessors, YearOfAnOlderVersionReadsItsDateAndTimeFramesWhenTheyAreValid) {
  struct Case {
    const char *year, *date, *time;
    const char* reads;
  } cases[] = {
      {"2004", "2412", "2015", "2004-12-24T20:15"},
      {"2004", "2412", "", "2004-12-24"},
      {"2004", "3102", "2015", "2004"},
      {"2004", "", "2015", "2004"},
      {"ca. 2004", "2412", "", "ca. 2004"},
      {"", "2412", "", ""},
  };
  for (const auto& c : cases) {
    auto tag = EmptyTag(3);
    // SetText stores the strings without the checks of SetYear, which is how a value like "ca.
    // 2004" gets into the year frame.
    tag->SetText(IDv2_YEAR, c.year);
    tag->SetText(IDv2_DATE, c.date);
    tag->SetText(IDv2_TIME, c.time);
    EXPECT_EQ(c.reads, tag->Year()) << c.year << " " << c.date << " " << c.time;
  }
}

TEST(TagAccessors, GenreRules) {
  const auto& genres = ID3Genres();
  // An ASSERT, because the expectations below build on index 17 being this name.
  ASSERT_EQ("Rock", genres[17]);
  auto tag = EmptyTag(3);
  tag->SetGenre("rock");
  // A name from the list is found regardless of case and stored with its index, in the caller's
  // spelling. Reading goes by the index and returns the spelling of the list. An unlisted name is
  // stored without brackets.
  EXPECT_EQ("(17)rock", tag->GetText(IDv2_GENRE));
  EXPECT_EQ("Rock", tag->Genre());
  tag->SetGenre("Hörspiel");
  EXPECT_EQ("Hörspiel", tag->GetText(IDv2_GENRE));

  // A usable number in leading brackets wins over the text behind it. Numbers wrap at 256, so 300
  // reads as 300 - 256 = 44. Where the brackets give no genre, as with "abc", 200 or brackets in
  // the wrong order, the text comes back unchanged.
  struct Case {
    const char* text;
    std::string reads;
  } cases[] = {
      {"(17)", genres[17]},       {"(17)Anything", genres[17]},
      {"(300)", genres[44]},      {"(abc)", "(abc)"},
      {"Jazz", "Jazz"},           {")(17", ")(17"},
      {"(200)More", "(200)More"},
  };
  for (const auto& c : cases) {
    tag->SetText(IDv2_GENRE, c.text);
    EXPECT_EQ(c.reads, tag->Genre()) << c.text;
  }
  tag->SetGenre("");
  EXPECT_TRUE(tag->Frames.empty());
}

// A comment is identified by its language and description together. Setting an existing pair
// replaces its text, and a new pair adds a frame.
TEST(TagAccessors, CommentsAndLyrics) {
  auto tag = EmptyTag(3);
  tag->SetComment("Kommentar");
  ASSERT_EQ(1u, tag->GetAllCommentFrames().size());
  std::string lang, desc;
  EXPECT_EQ("Kommentar", tag->Frames[0]->GetCommentsLyrics(lang, desc));
  EXPECT_EQ("eng", lang);
  EXPECT_EQ("", desc);

  tag->SetExtendedComment("de", "", "Zweiter");  // "de" becomes eng: same frame
  EXPECT_EQ(1u, tag->GetAllCommentFrames().size());
  EXPECT_EQ("Zweiter", tag->GetExtendedComment("eng", ""));
  tag->SetExtendedComment("deu", "Notiz", "Dritter");
  tag->SetLyrics("deu", "", "Liedtext");
  // The lyrics frame isn't counted here, although it shares the language of the second comment.
  EXPECT_EQ(2u, tag->GetAllCommentFrames().size());
  EXPECT_EQ(1u, tag->GetAllLyricFrames().size());
  // For reading, both "*" and an empty language match any language, but the description still has
  // to fit. A definite language must match too, so "eng" finds nothing below.
  EXPECT_EQ("Dritter", tag->GetExtendedComment("*", "Notiz"));
  EXPECT_EQ("Dritter", tag->GetExtendedComment("", "Notiz"));
  EXPECT_EQ("", tag->GetExtendedComment("eng", "Notiz"));
  EXPECT_EQ("Liedtext", tag->Lyrics());
  // A new frame is valid only while no existing one matches. The same description in another
  // language is free, whereas "*", "*" matches the lyrics already there.
  EXPECT_FALSE(tag->ValidNewCommentFrame("deu", "Notiz"));
  EXPECT_TRUE(tag->ValidNewCommentFrame("fra", "Notiz"));
  EXPECT_FALSE(tag->ValidNewLyricFrame("*", "*"));

  // An empty comment deletes the first one with an empty description.
  auto other = EmptyTag(3);
  other->SetExtendedComment("deu", "", "Deutsch");
  other->SetExtendedComment("fra", "", "Français");
  // Only one frame goes per call: the German comment is deleted and the French one, also without a
  // description, becomes the result of Comment().
  other->SetComment("");
  EXPECT_EQ("Français", other->Comment());
  EXPECT_EQ(1u, other->Frames.size());
}

TEST(TagAccessors, UserTextIgnoresCase) {
  auto tag = EmptyTag(4);
  tag->SetUserText("MYKEY", "Wert");
  tag->SetUserText("КЛЮЧ", "Значение");
  EXPECT_EQ("Wert", tag->GetUserText("MyKey"));
  EXPECT_EQ("Значение", tag->GetUserText("ключ"));
  // Finds the frame stored as "MYKEY", so the count stays at two instead of growing to three.
  tag->SetUserText("mykey", "Neu");
  EXPECT_EQ(2u, tag->GetAllUserTextFrames().size());
  EXPECT_EQ("Neu", tag->GetUserText("MYKEY"));
  tag->SetUserText("MyKey", "");
  EXPECT_EQ(1u, tag->Frames.size());
  // ÿ is the one Latin-1 letter whose capital lies outside Latin-1.
  tag->SetUserText("ŸSER ŁÓDŹ", "Latin");
  EXPECT_EQ("Latin", tag->GetUserText("ÿser łódź"));
}

TEST(TagAccessors, UserDefinedURLs) {
  auto tag = EmptyTag(3);
  // With a single argument SetURL writes a user-defined URL frame, not one of the fixed kinds,
  // which is why the count below is two.
  tag->SetURL("https://example.org/a");
  tag->SetUserDefinedURL("Shop", "https://example.org/shop");
  EXPECT_EQ("https://example.org/a", tag->URL());
  EXPECT_EQ("https://example.org/shop", tag->GetUserDefinedURL("Shop"));
  EXPECT_EQ("", tag->GetUserDefinedURL("shop"));  // exact, no wildcard
  EXPECT_FALSE(tag->ValidNewUserDefUrlFrame("Shop"));
  // For these descriptions "*" is an ordinary text that no frame has yet. User texts ignore case,
  // but here "shop" doesn't find "Shop".
  EXPECT_TRUE(tag->ValidNewUserDefUrlFrame("*"));
  EXPECT_EQ(2u, tag->GetAllUserDefinedURLFrames().size());
  // Removes only the frame that SetURL made. The one described as "Shop" stays.
  tag->SetURL("");
  EXPECT_EQ(1u, tag->Frames.size());
}

TEST(TagAccessors, Pictures) {
  auto tag = EmptyTag(3);
  platform::TMemoryStream png(Bytes{0x89, 'P', 'N', 'G', 0, 0xFF});
  tag->SetPicture("image/png", 3, "Cover", &png);
  platform::TMemoryStream empty;
  tag->SetPicture("*", 4, "Leer", &empty);  // nothing to create from
  EXPECT_EQ(1u, tag->GetAllPictureFrames().size());

  // "*", "*" and an empty stream change only the picture type.
  platform::TMemoryStream copy;
  // The stream works in both directions: being empty, it doesn't replace the picture but is filled
  // with the bytes of the existing one.
  tag->SetPicture("*", 6, "*", &copy);
  EXPECT_EQ(png.Bytes(), copy.Bytes());
  std::string mime, desc;
  uint8_t type = 0;
  platform::TMemoryStream data;
  ASSERT_TRUE(tag->Frames[0]->GetPicture(mime, type, desc, data));
  EXPECT_EQ("image/png", mime);
  EXPECT_EQ(6, type);
  EXPECT_EQ("Cover", desc);
  EXPECT_EQ(png.Bytes(), data.Bytes());

  platform::TMemoryStream got;
  EXPECT_EQ("image/png", tag->GetPicture(got, "Cover"));
  EXPECT_EQ(png.Bytes(), got.Bytes());
  // Unlike the description of a user URL, "*" matches any picture here, so it can't be new while
  // one exists.
  EXPECT_FALSE(tag->ValidNewPictureFrame("*"));
  EXPECT_TRUE(tag->ValidNewPictureFrame("Back"));

  platform::TMemoryStream jpg(Bytes{0xFF, 0xD8, 0xFF});
  tag->SetPicture("*", 0, "*", &jpg);  // updates the first picture: "*" keeps
  auto other = EmptyTag(3);
  // With no picture to take values from, the MIME type comes from the leading bytes of the data
  // and the description stays empty.
  other->SetPicture("*", 0, "*", &jpg);  // a new one: MIME image/jpeg, no description
  platform::TMemoryStream ignored;
  ASSERT_TRUE(other->Frames[0]->GetPicture(mime, type, desc, ignored));
  EXPECT_EQ("image/jpeg", mime);
  EXPECT_EQ("", desc);

  // A null stream deletes the picture. That it is still found as "Cover" shows that the JPEG
  // update kept the description.
  tag->SetPicture("", 0, "Cover", nullptr);
  EXPECT_TRUE(tag->Frames.empty());
}

TEST(TagAccessors, RatingAndCounter) {
  auto tag = EmptyTag(3);
  // Without an address the setter makes a frame under a default one, which the prefix check below
  // recognises.
  tag->SetRating(196);
  ASSERT_EQ(1u, tag->GetAllPopularimeterFrames().size());
  std::string email;
  EXPECT_EQ(196, tag->Frames[0]->GetRating(email));
  EXPECT_EQ(0u, email.rfind("Rillwerk, ", 0)) << email;
  EXPECT_EQ(196, tag->Rating());
  // The address was filled in by GetRating above, so this asks for a duplicate of the frame just
  // made.
  EXPECT_FALSE(tag->ValidNewPopularimeterFrame(email));

  tag->SetRating(0);  // counter 0: the frame goes
  EXPECT_TRUE(tag->Frames.empty());

  tag->SetRatingAndCounter("a@b.c", 100, 5);
  tag->SetRating(0);  // counter 5: only the rating goes
  ASSERT_EQ(1u, tag->Frames.size());
  EXPECT_EQ(0, tag->GetRating("a@b.c"));
  EXPECT_EQ(5u, tag->GetPersonalPlayCounter("a@b.c"));
  EXPECT_EQ(5u, tag->PlayCounter());
  // The frame survives a rating of 0 because its counter is still 5. Only when SetPlayCounter
  // brings that to 0 as well is nothing left to keep.
  tag->SetRatingAndCounter("*", -7, -1);  // negative is 0; counter kept
  EXPECT_EQ(1u, tag->Frames.size());
  tag->SetPlayCounter(0);  // rating 0 and counter 0: the frame goes
  EXPECT_TRUE(tag->Frames.empty());

  tag->SetRatingAndCounter("x@y.z", 0, -1);  // made even for a rating of 0
  EXPECT_EQ(1u, tag->Frames.size());
  EXPECT_EQ(0, tag->GetRating("x@y.z"));
}

TEST(TagAccessors, PrivateFrames) {
  auto tag = EmptyTag(4);
  platform::TMemoryStream data(Bytes{1, 2, 3});
  tag->SetPrivateFrame("owner", &data);
  platform::TMemoryStream got;
  EXPECT_TRUE(tag->GetPrivateFrame("owner", got));
  EXPECT_EQ(data.Bytes(), got.Bytes());
  // An owner has to match exactly, and "*" is no wildcard.
  EXPECT_FALSE(tag->GetPrivateFrame("*", got));
  EXPECT_EQ(1u, tag->GetAllPrivateFrames().size());
  platform::TMemoryStream empty;
  tag->SetPrivateFrame("owner", &empty);
  EXPECT_TRUE(tag->Frames.empty());
  // Deleting once more must neither fail nor create an empty frame.
  tag->SetPrivateFrame("owner", &empty);
  EXPECT_TRUE(tag->Frames.empty());
}

// An empty tag offers every kind its version has, and kinds already in use drop out of the list.
TEST(TagAccessors, AllowedFrames) {
  EXPECT_EQ(31u, EmptyTag(2)->GetAllowedTextFrames().size());
  EXPECT_EQ(IDv2_LYRICIST, EmptyTag(2)->GetAllowedTextFrames().back());
  EXPECT_EQ(6u, EmptyTag(2)->GetAllowedURLFrames().size());
  EXPECT_EQ(45u, EmptyTag(4)->GetAllowedTextFrames().size());
  EXPECT_EQ(8u, EmptyTag(4)->GetAllowedURLFrames().size());
  EXPECT_EQ(31u + 3, EmptyTag(3)->GetAllowedTextFrames().size());

  auto tag = EmptyTag(4);
  tag->SetYear("2001");  // TDRC stands for the year and the recording time
  tag->SetArtist("A");
  auto allowed = tag->GetAllowedTextFrames();
  // 45 kinds less two for TDRC and one for the artist leaves 42. The title is still unused and
  // keeps its place at the front.
  EXPECT_EQ(42u, allowed.size());
  EXPECT_EQ(IDv2_TITEL, allowed.front());
}

TEST(TagAccessors, FrameListAddAndDelete) {
  auto tag = EmptyTag(3);
  // Version 2.3 has no ID for this kind. Where SetText would ignore the call, AddFrame still adds
  // a frame, under the placeholder ID "XXXX".
  TID3v2Frame* seek = tag->AddFrame(IDv2_SEEKFRAME);
  EXPECT_EQ("XXXX", seek->FrameIDString());
  tag->SetTitle("T");
  tag->SetURL(IDv2_AUDIOFILEURL, "u");
  tag->SetUserText("d", "v");
  EXPECT_EQ((std::vector<std::string>{"XXXX", "TIT2", "WOAF", "TXXX"}), IDs(*tag));
  // Neither the placeholder nor the user text counts as a text frame.
  EXPECT_EQ((std::vector<std::string>{"TIT2"}), IDs(tag->GetAllTextFrames()));
  EXPECT_EQ((std::vector<std::string>{"WOAF"}), IDs(tag->GetAllURLFrames()));

  // The stale entries show that the call replaces the contents of the list rather than appending
  // to them.
  std::vector<TID3v2Frame*> list{seek, seek, seek};
  tag->GetAllUserTextFrames(list);
  EXPECT_EQ((std::vector<std::string>{"TXXX"}), IDs(list));

  // Has the same ID as a frame in the tag but isn't in its list. Deletion goes by the frame
  // object, so nothing may be removed.
  TID3v2Frame foreign("TIT2", 3);
  tag->DeleteFrame(&foreign);
  EXPECT_EQ(4u, tag->Frames.size());
  tag->DeleteFrame(seek);
  EXPECT_EQ((std::vector<std::string>{"TIT2", "WOAF", "TXXX"}), IDs(*tag));
}

TEST(TagAccessors, CharacterSettingsReachTheFrames) {
  const TCodePage cyrillic{"Cyrillic", 1251, 3};
  // A tag read with the code page set decodes 8-bit text with it.
  platform::TMemoryStream s(Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 13,   'T', 'I',
                                  'T', '2', 0,   0, 0, 3, 0, 0, 0, 0xC0, 0xE1});
  // The tag is 13 bytes after its header: a ten-byte frame header, the encoding byte 0 for 8-bit
  // text and two characters. 0xC0 0xE1 are "Аб" in code page 1251 and "Àá" in Latin-1.
  TID3v2Tag tag;
  tag.SetCharCode(cyrillic);
  tag.SetAutoCorrectCodepage(true);
  ASSERT_EQ(MP3ERR_None, tag.ReadFromStream(s));
  EXPECT_EQ("Аб", tag.Title());
  // Takes effect on the frame already read, without reading the stream again.
  tag.SetAutoCorrectCodepage(false);
  EXPECT_EQ("Àá", tag.Title());

  tag.SetArtist("x");
  // Frames made by a text setter take over the tag's code page, even with the correction switched
  // off. AddFrame leaves its frame at 0.
  EXPECT_EQ(1251u, tag.Frames[1]->CharCode().CodePage);
  TID3v2Frame* added = tag.AddFrame(IDv2_ALBUM);
  EXPECT_EQ(0u, added->CharCode().CodePage);
  tag.SetAlwaysWriteUnicode(true);
  tag.SetComposer("Bach");
  // The composer was set after the switch, so its frame is the last one and has to carry the
  // setting.
  EXPECT_TRUE(tag.Frames.back()->AlwaysWriteUnicode());
}

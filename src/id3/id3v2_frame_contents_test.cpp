/*
 * Checks ID3v2 frame contents at byte level: setters must build exact bodies, and getters must
 * read them back and cope with bodies that are cut short or malformed. Table tests turn a hex
 * string into a body with Hex, put it into a frame with WithBody and compare what the getter
 * returns; setter tests compare Body or Written with the expected bytes. Tables for getters with
 * out parameters preload them with a leftover value, so a getter that forgets to write one is
 * caught. No state is shared between tests, but within a test one frame often goes through several
 * setters, so the order of those calls matters. The closing sweep runs thousands of short bodies
 * through the getters and checks general limits instead of exact results.
 */
#include <gtest/gtest.h>

#include "helpers/id3v2_frame_bytes.h"
#include "id3/id3v2_frame.h"
#include "platform/unicode.h"

namespace rillwerk {
namespace {

using namespace frametest;

// ---- Text codec, seen through the text frame ----

TEST(FrameText, DecodesEveryEncoding) {
  const struct {
    const char* body;
    // Some literals are split before a letter such as A or B, because a hex escape swallows every
    // hex digit that follows it: "\xBD" and "A" written together would form one oversized escape.
    const char* text;
  } cases[] = {
      {"01 FE FF 00 41 00 00", "A"},                 // BOM big-endian, terminator trimmed
      {"01 FF FE 41 00", "A"},                       // BOM little-endian
      {"01 41 00 42 00", "AB"},                      // no BOM: little-endian
      {"01 FF FE 41", ""},                           // BOM and half a unit
      {"01 FE FF", ""},                              // BOM only
      {"01 FE", ""},                                 // half a BOM
      {"01 FF FE 41 00 42", "A"},                    // odd length drops the last byte
      {"01 FF FE 3D D8 00 DE", "\xF0\x9F\x98\x80"},  // surrogate pair
      {"01 FF FE 00 D8 41 00",
       "\xEF\xBF\xBD"
       "A"},  // unpaired surrogate
      {"02 00 41", "A"},
      {"02 00 41 00", "A"},
      {"02 FE FF 00 41",
       "\xEF\xBB\xBF"
       "A"},  // no BOM handling in encoding 2
      {"00 20 20 52 6F 63 6B 00", "Rock"},
      {"00 E4 80", "\xC3\xA4\xE2\x82\xAC"},  // Windows-1252: ä €
      {"03 C3 A4 00", "\xC3\xA4"},
      {"03 C3", "\xEF\xBF\xBD"},  // truncated UTF-8
      {"03 20 41 0A 09", "A"},
      {"07 41", "A"},  // unknown encoding byte reads as 8-bit
      {"FF 41 42", "AB"},
      {"00 41 00 42",
       "A\x00"
       "B"},  // an inner NUL stays
      {"01", ""},
      {"", ""},
  };
  // The first byte selects the encoding and the rest is decoded, then trimmed at both ends. In "00
  // 20 20 52 6F 63 6B 00" the two leading spaces and the closing NUL go and "Rock" stays. Broken
  // input never fails the call: an unpaired surrogate or a truncated UTF-8 sequence becomes
  // U+FFFD, while half a UTF-16 unit at the end is dropped.
  for (const auto& c : cases) {
    const TID3v2Frame frame = WithBody("TIT2", 3, Hex(c.body));
    const std::string text = frame.GetText();
    // Literal C strings stop at a NUL; compare through the explicit length for the NUL case.
    const std::string expected =
        std::string(c.body) == "00 41 00 42" ? std::string("A\0B", 3) : c.text;
    EXPECT_EQ(text, expected) << c.body;
  }
}

TEST(FrameText, EightBitTextFollowsTheChosenCodePage) {
  // Bytes C0 and E1 are letters in both code pages used below, so the decoded text alone shows
  // which page was applied: U+00C0 and U+00E1 under the default, U+0410 and U+0431 under 1251.
  TID3v2Frame frame = WithBody("TIT2", 3, Hex("00 C0 E1"));
  EXPECT_EQ(frame.GetText(), "\xC3\x80\xC3\xA1");  // Àá
  frame.SetCharCode({"Cyrillic", 1251, 0});
  EXPECT_EQ(frame.GetText(), "\xC3\x80\xC3\xA1") << "switch still off";
  // The chosen code page takes effect only once this switch is on. The body itself is never
  // rewritten; the same two bytes are just decoded differently.
  frame.SetAutoCorrectCodepage(true);
  EXPECT_EQ(frame.GetText(), "\xD0\x90\xD0\xB1");  // Аб
  // The switch is still on here, so an unknown code page must fall back to the default decoding
  // and not yield empty text.
  frame.SetCharCode({"Nonsense", 99999, 0});
  EXPECT_EQ(frame.GetText(), "\xC3\x80\xC3\xA1");
}

TEST(FrameText, SetTextChoosesTheEncoding) {
  const struct {
    const char* value;
    // When set, UTF-16 with a BOM is written even for text that would fit in 8 bits. When clear,
    // UTF-16 is used only if a character has no 8-bit form, as with the euro sign in the table.
    bool alwaysUnicode;
    const char* body;
  } cases[] = {
      {"Abcdefg", false, "00 41 62 63 64 65 66 67"},
      {"Abcdefg", true, "01 FF FE 41 00 62 00 63 00 64 00 65 00 66 00 67 00"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       false, "00 47 72 FC DF 65"},                         // Grüße in 5 bytes
      {"\xC3\xA9", false, "00 E9"},                         // é fits 8 bits
      {"\xE2\x82\xAC", false, "01 FF FE AC 20"},            // € needs UTF-16
      {"\xF0\x9F\x98\x80", false, "01 FF FE 3D D8 00 DE"},  // surrogate pair
      {"", false, "00"},
  };
  for (const auto& c : cases) {
    TID3v2Frame frame("TIT2", 3);
    frame.SetAlwaysWriteUnicode(c.alwaysUnicode);
    frame.SetText(c.value);
    const TBuffer body = Hex(c.body);
    EXPECT_EQ(Body(frame), body) << c.value;
    const TBuffer written = Written(frame);
    // Bytes 0 to 3 of the written frame are the ID and 4 to 7 the big-endian size, so byte 7 is
    // the low size byte. That is enough here because the longest body has 17 bytes.
    EXPECT_EQ(written[7], body.size()) << c.value;
    EXPECT_EQ(frame.GetText(), c.value);
  }
}

TEST(FrameText, SettersClearTheChangeSensitiveFlags) {
  // tag alter + read only + undefined status; grouping + compression + encryption + undefined
  // format
  TID3v2Frame v3 = ReadFrame(3, Raw("TIT2") + Hex("00 00 00 03 A1 E1 00 41 42"));
  // With the compression and encryption bits set the content cannot be read as text, so the getter
  // gives an empty string until SetText replaces it with plain content.
  EXPECT_EQ(v3.GetText(), "");
  v3.SetText("Neu");
  EXPECT_EQ(v3.GetText(), "Neu");
  // Status A1 becomes 80 and format E1 becomes 20: only tag alter and grouping survive. The group
  // byte 00 stays in front of the new content, so the size is 1 group byte + 1 encoding byte + 3
  // letters = 5.
  EXPECT_EQ(Written(v3), Raw("TIT2") + Hex("00 00 00 05 80 20 00 00 4E 65 75"));

  TID3v2Frame v4 = ReadFrame(4, Raw("TIT2") + Hex("00 00 00 07 70 4F 05 00 00 00 02 00 41"));
  v4.SetText("B");
  // In version 4 the same rule turns 70 4F into 60 40, which keeps both alter bits and grouping.
  // Group byte 05 remains, while the four length bytes after it go together with their flag,
  // leaving 05 00 42 and size 3.
  EXPECT_EQ(Written(v4), Raw("TIT2") + Hex("00 00 00 03 60 40 05 00 42"));
}

// ---- User text ----

TEST(FrameUserText, SetBytesAndGetBack) {
  TID3v2Frame frame("TXXX", 3);
  frame.SetUserText("A", "B");
  // Layout: encoding byte, description, terminator, value. The value runs to the end of the body
  // and gets no terminator of its own.
  EXPECT_EQ(Body(frame), Hex("00 41 00 42"));
  std::string description;
  EXPECT_EQ(frame.GetUserText(description), "B");
  EXPECT_EQ(description, "A");

  frame.SetAlwaysWriteUnicode(true);
  frame.SetUserText("A", "B");
  // In UTF-16 the terminator is two bytes and each of the two strings carries its own BOM.
  EXPECT_EQ(Body(frame), Hex("01 FF FE 41 00 00 00 FF FE 42 00"));
  EXPECT_EQ(frame.GetUserText(description), "B");
  EXPECT_EQ(description, "A");

  TID3v2Frame wide("TXXX", 4);
  wide.SetUserText("\xE2\x82\xAC", "x");  // the description alone asks for UTF-16
  // One encoding byte covers both strings, so a description that needs UTF-16 forces the plain "x"
  // into UTF-16 as well.
  EXPECT_EQ(Body(wide), Hex("01 FF FE AC 20 00 00 FF FE 78 00"));
}

TEST(FrameUserText, MalformedBodies) {
  const struct {
    const char* body;
    const char* description;
    const char* value;
  } cases[] = {
      {"", "", ""},
      {"00", "", ""},
      {"01 41", "", ""},                   // 2 bytes or less: nothing
      {"00 41 42", "AB", ""},              // no terminator: description to the end
      {"01 FF FE 41 00 42 00", "AB", ""},  // UTF-16 without terminator
      {"01 FF FE 41 00 00", "A", ""},      // half a terminator
      {"01 41 00 00 00 42 00", "A", "B"},
      {"01 00 00 FF FE 42 00", "", "B"},
      {"02 00 41 00 00 00 42", "A", "B"},
      {"03 41 00 C3", "A", "\xEF\xBF\xBD"},
  };
  // The UTF-16 terminator must be found on a unit boundary. In "01 41 00 00 00 42 00" the units
  // are 41 00, 00 00 and 42 00, giving "A" and "B"; a bytewise search would already match one byte
  // earlier, inside the letter A.
  for (const auto& c : cases) {
    std::string description = "stale";
    const TID3v2Frame frame = WithBody("TXXX", 3, Hex(c.body));
    EXPECT_EQ(frame.GetUserText(description), c.value) << c.body;
    EXPECT_EQ(description, c.description) << c.body;
  }
}

// ---- Comments and lyrics ----

TEST(FrameComments, SetBytesAndGetBack) {
  TID3v2Frame frame("COMM", 3);
  frame.SetCommentsLyrics("de", "D", "T");
  // A language must be exactly three bytes long. "de" is too short and "deutsch" below is too
  // long, so both are stored as "eng", while "deu" is kept.
  EXPECT_EQ(Body(frame), Hex("00") + Raw("eng") + Hex("44 00 54"));
  frame.SetCommentsLyrics("deu", "", "Hallo");
  EXPECT_EQ(Body(frame), Hex("00") + Raw("deu") + Hex("00") + Raw("Hallo"));
  frame.SetCommentsLyrics("deutsch", "\xE2\x82\xAC", "x");
  // The language stays three single bytes between the encoding byte and the first BOM, even when
  // the strings are UTF-16.
  EXPECT_EQ(Body(frame), Hex("01") + Raw("eng") + Hex("FF FE AC 20 00 00 FF FE 78 00"));

  std::string language, description;
  EXPECT_EQ(frame.GetCommentsLyrics(language, description), "x");
  EXPECT_EQ(language, "eng");
  EXPECT_EQ(description, "\xE2\x82\xAC");
}

TEST(FrameComments, MalformedBodies) {
  const struct {
    const char* body;
    // An empty literal stands for two outcomes here: no language at all, from a body of 4 bytes or
    // less, and three NUL bytes. The loop tells them apart by the size of the returned string.
    const char* language;
    const char* description;
    const char* text;
  } cases[] = {
      {"00 65 6E 67 00 48 69", "eng", "", "Hi"},
      {"00 65 6E 67", "", "", ""},  // 4 bytes or less: nothing
      {"00", "", "", ""},
      {"", "", "", ""},
      {"00 65 6E 67 44", "eng", "D", ""},
      {"01 65 6E 67 44", "eng", "", ""},  // half a UTF-16 unit
      {"01 65 6E 67 44 00 00 00 45 00", "eng", "D", "E"},
      {"00 00 00 00 00 41", "\x00\x00\x00", "", "A"},
  };
  for (const auto& c : cases) {
    std::string language = "x", description = "x";
    const TID3v2Frame frame = WithBody("COMM", 3, Hex(c.body));
    EXPECT_EQ(frame.GetCommentsLyrics(language, description), c.text) << c.body;
    // The language is raw bytes; the NUL row is compared by length.
    if (std::string(c.language).empty() && language.size() == 3)
      EXPECT_EQ(language, std::string(3, '\0')) << c.body;
    else
      EXPECT_EQ(language, c.language) << c.body;
    EXPECT_EQ(description, c.description) << c.body;
  }
}

// ---- URLs ----

TEST(FrameURL, SetBytesAndGetBack) {
  TID3v2Frame frame("WOAR", 3);
  frame.SetURL("");
  // An empty URL is stored as a single space, so the body is never left empty by this setter.
  EXPECT_EQ(Body(frame), Raw(" "));
  EXPECT_EQ(frame.GetURL(), " ");
  frame.SetURL("http://x/\xE4");  // bytes as they are
  EXPECT_EQ(Body(frame), Raw("http://x/\xE4"));
  EXPECT_EQ(frame.GetURL(), "http://x/\xE4");
  // Plain URL frames have no encoding byte and no trimming: the whole body is returned, spaces and
  // inner NUL included. The explicit length 4 is needed because the literal contains a NUL.
  EXPECT_EQ(WithBody("WOAR", 3, Hex("20 41 00 20")).GetURL(), std::string(" A\0 ", 4));
  EXPECT_EQ(WithBody("WOAR", 3, {}).GetURL(), "");
}

TEST(FrameUserURL, SetBytesAndGetBack) {
  TID3v2Frame frame("WXXX", 3);
  frame.SetAlwaysWriteUnicode(true);  // does not apply to user URLs
  frame.SetUserdefinedURL("Shop", "http://a");
  EXPECT_EQ(Body(frame), Hex("00") + Raw("Shop") + Hex("00") + Raw("http://a"));
  std::string description;
  EXPECT_EQ(frame.GetUserdefinedURL(description), "http://a");
  EXPECT_EQ(description, "Shop");

  frame.SetUserdefinedURL("\xE2\x82\xAC", "u");
  // Only the description follows the encoding byte. The URL after the two-byte terminator stays in
  // single bytes without a BOM.
  EXPECT_EQ(Body(frame), Hex("01 FF FE AC 20 00 00") + Raw("u"));
  EXPECT_EQ(frame.GetUserdefinedURL(description), "u");
  EXPECT_EQ(description, "\xE2\x82\xAC");
}

TEST(FrameUserURL, MalformedBodies) {
  const struct {
    const char* body;
    const char* description;
    const char* url;
  } cases[] = {
      {"", "", ""},
      {"00", "", ""},
      {"00 41", "A", ""},
      {"00 00 20 68 0A", "", "h"},
      {"01 41 00", "A", ""},  // UTF-16 without terminator
      {"01 00 00 68", "", "h"},
  };
  // Unlike the plain URL frame, the URL part is trimmed here: after the empty description, 20 68
  // 0A reads as "h". It is read as single bytes even when the encoding byte is 01.
  for (const auto& c : cases) {
    std::string description = "stale";
    const TID3v2Frame frame = WithBody("WXXX", 3, Hex(c.body));
    EXPECT_EQ(frame.GetUserdefinedURL(description), c.url) << c.body;
    EXPECT_EQ(description, c.description) << c.body;
  }
}

// ---- Pictures ----

struct PictureResult {
  bool ok;
  std::string mime;
  uint8_t type;
  std::string description;
  TBuffer data;
};

// Collects every output of one GetPicture call. The odd default of typeBefore lets a test tell a
// type that was set to 0 from one that was not touched.
PictureResult GetPicture(const TID3v2Frame& frame, uint8_t typeBefore = 0xEE) {
  PictureResult r{false, "stale", typeBefore, "stale", {}};
  platform::TMemoryStream data;
  r.ok = frame.GetPicture(r.mime, r.type, r.description, data);
  r.data = data.Bytes();
  return r;
}

TEST(FramePicture, Version2ImageFormats) {
  const struct {
    const char* mime;
    uint8_t type;
    // Version 2 stores a three-letter format in place of a MIME type. Matching ignores case, and
    // "image/gif" ends up as JPG although a plain "GIF" is kept.
    const char* format;
    // Types up to 20 are stored as given; larger ones, 21 and 255 in the table, become 0.
    uint8_t storedType;
  } cases[] = {
      {"image/jpeg", 3, "JPG", 3}, {"image/png", 3, "PNG", 3}, {"IMAGE/PNG", 3, "PNG", 3},
      {"GIF", 20, "GIF", 20},      {"", 21, "JPG", 0},         {"image/gif", 255, "JPG", 0},
  };
  for (const auto& c : cases) {
    TID3v2Frame frame("PIC", 2);
    platform::TMemoryStream picture(Hex("89 50 4E 47"));
    picture.SetPosition(4);  // read from the start all the same
    frame.SetPicture(c.mime, c.type, "d", picture);
    EXPECT_EQ(Body(frame),
              Hex("00") + Raw(c.format) + TBuffer{c.storedType} + Raw("d") + Hex("00 89 50 4E 47"))
        << c.mime;
    const PictureResult r = GetPicture(frame);
    EXPECT_TRUE(r.ok);
    // The getter hands back the stored three-letter format, not the MIME type passed to
    // SetPicture.
    EXPECT_EQ(r.mime, c.format);
    EXPECT_EQ(r.type, c.storedType);
    EXPECT_EQ(r.description, "d");
    EXPECT_EQ(r.data, Hex("89 50 4E 47"));
  }
}

TEST(FramePicture, Version3And4SetBytesAndGetBack) {
  for (uint8_t version : {3, 4}) {
    TID3v2Frame frame("APIC", version);
    platform::TMemoryStream picture(Hex("FF D8 FF"));
    frame.SetPicture("image/jpeg", 3, "Cover", picture);
    EXPECT_EQ(Body(frame),
              Hex("00") + Raw("image/jpeg") + Hex("00 03") + Raw("Cover") + Hex("00 FF D8 FF"));
    PictureResult r = GetPicture(frame);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.mime, "image/jpeg");
    EXPECT_EQ(r.type, 3);
    EXPECT_EQ(r.description, "Cover");
    EXPECT_EQ(r.data, Hex("FF D8 FF"));

    // Uses the same stream again without rewinding it, which works because SetPicture reads from
    // the start whatever the position.
    frame.SetPicture("", 21, "\xE2\x82\xAC", picture);
    // After the encoding byte, the first 00 ends the empty MIME type, which is always single-byte
    // text, and the second 00 is type 21 reduced to 0. The UTF-16 description with its two-byte
    // terminator follows, then the picture.
    EXPECT_EQ(Body(frame), Hex("01 00 00 FF FE AC 20 00 00 FF D8 FF"));
    r = GetPicture(frame);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.mime, "");
    EXPECT_EQ(r.type, 0);
    EXPECT_EQ(r.description, "\xE2\x82\xAC");
    EXPECT_EQ(r.data, Hex("FF D8 FF"));
  }
}

TEST(FramePicture, MalformedBodies) {
  const struct {
    uint8_t version;
    const char* body;
    // True only if at least one picture byte follows the description's terminator. On failure the
    // fields parsed so far are still returned: "00 41 00 05 44 00" gives "A", type 5 and "D", but
    // no data.
    bool ok;
    const char* mime;
    uint8_t type;  // 0xEE: left as it was
    const char* description;
    const char* data;
  } cases[] = {
      {2, "", false, "", 0, "", ""},
      {2, "00 4A 50 47 03 00", false, "", 0, "", ""},  // 6 bytes: too short
      {2, "00 4A 50 47 03 00 41", true, "JPG", 3, "", "41"},
      {2, "00 4A 50 47 03 41 42", false, "JPG", 3, "AB", ""},    // no terminator
      {2, "01 4A 50 47 03 41 00 00", false, "JPG", 3, "A", ""},  // terminator at the end
      {2, "01 4A 50 47 03 41 00", false, "JPG", 3, "A", ""},     // no UTF-16 terminator
      {3, "00 41 42 00", false, "", 0, "", ""},                  // 4 bytes: too short
      {3, "00 41 42 43 44", false, "ABCD", 0xEE, "", ""},        // no 0x00 after the MIME type
      {3, "00 41 42 43 00", false, "ABC", 0xEE, "", ""},         // nothing after it
      {3, "00 41 00 05 44", false, "A", 5, "D", ""},
      {3, "00 41 00 05 44 00", false, "A", 5, "D", ""},
      {3, "00 41 00 05 44 00 99", true, "A", 5, "D", "99"},
      {4, "01 41 00 05 44 00 00", false, "A", 5, "D", ""},  // half a terminator
      {4, "01 41 00 05 44 00 00 00 99", true, "A", 5, "D", "99"},
      {4, "00 00 00 00 00", true, "", 0, "", "00"},
  };
  // The shortest usable bodies hold one picture byte and an empty description: 1 + 3 + 1 + 1 + 1 =
  // 7 bytes in version 2, and 1 + 1 + 1 + 1 + 1 = 5 bytes in versions 3 and 4 with an empty MIME
  // type. Anything shorter resets all outputs, including the type.
  for (const auto& c : cases) {
    const PictureResult r =
        GetPicture(WithBody(c.version == 2 ? "PIC" : "APIC", c.version, Hex(c.body)));
    const std::string name = std::to_string(c.version) + ": " + c.body;
    EXPECT_EQ(r.ok, c.ok) << name;
    EXPECT_EQ(r.mime, c.mime) << name;
    EXPECT_EQ(r.type, c.type) << name;
    EXPECT_EQ(r.description, c.description) << name;
    EXPECT_EQ(r.data, Hex(c.data)) << name;
  }
}

TEST(FramePicture, AppendsAtTheStreamPosition) {
  TID3v2Frame frame = WithBody("APIC", 3, Hex("00 41 00 05 44 00 99 98"));
  platform::TMemoryStream data(Hex("01 02"));
  data.SetPosition(2);
  std::string mime, description;
  uint8_t type = 0;
  EXPECT_TRUE(frame.GetPicture(mime, type, description, data));
  // The getter neither clears nor rewinds the stream: the two bytes already there stay and the
  // picture follows them.
  EXPECT_EQ(data.Bytes(), Hex("01 02 99 98"));
}

// ---- Popularimeter ----

TEST(FramePopularimeter, RatingAndCounterKeepEachOther) {
  TID3v2Frame frame("POPM", 3);
  frame.SetRating("a@b", 196);
  // Layout: e-mail, 00, one rating byte, then an optional big-endian counter of four bytes. 196 is
  // C4.
  EXPECT_EQ(Body(frame), Raw("a@b") + Hex("00 C4"));
  frame.SetPersonalPlayCounter("a@b", 1);
  EXPECT_EQ(Body(frame), Raw("a@b") + Hex("00 C4 00 00 00 01"));
  frame.SetRating("c@d", 5);
  // Each setter replaces the e-mail and its own field but carries the other one over, so the
  // counter of 1 survives the change of address.
  EXPECT_EQ(Body(frame), Raw("c@d") + Hex("00 05 00 00 00 01"));
  frame.SetPersonalPlayCounter("c@d", 0);
  // A counter of 0 is stored by leaving out its four bytes, so a missing counter and a zero
  // counter read the same.
  EXPECT_EQ(Body(frame), Raw("c@d") + Hex("00 05"));
  frame.SetPersonalPlayCounter("", 0x01020304);
  EXPECT_EQ(Body(frame), Hex("00 05 01 02 03 04"));

  std::string email = "stale";
  EXPECT_EQ(frame.GetPersonalPlayCounter(email), 0x01020304u);
  EXPECT_EQ(email, "");
  EXPECT_EQ(frame.GetRating(email), 5);
}

TEST(FramePopularimeter, MalformedBodies) {
  const struct {
    const char* body;
    const char* email;
    uint8_t rating;
    // The counter is read only when exactly four bytes follow the rating. With three or five it
    // counts as 0, while the rating is still returned.
    uint32_t counter;
  } cases[] = {
      {"", "", 0, 0},
      {"00", "", 0, 0},
      {"41", "A", 0, 0},  // no 0x00: e-mail to the end
      {"41 00", "A", 0, 0},
      {"41 00 07", "A", 7, 0},
      {"41 00 07 00 00 01", "A", 7, 0},  // 3 counter bytes
      {"41 00 07 00 00 00 02", "A", 7, 2},
      {"41 00 07 00 00 00 00 02", "A", 7, 0},  // 5 counter bytes
      {"41 00 07 FF FF FF FF", "A", 7, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    const TID3v2Frame frame = WithBody("POPM", 3, Hex(c.body));
    std::string email = "stale";
    EXPECT_EQ(frame.GetRating(email), c.rating) << c.body;
    EXPECT_EQ(email, c.email) << c.body;
    // Reset again because GetRating has just filled it; otherwise a counter getter that never
    // wrote the e-mail would pass.
    email = "stale";
    EXPECT_EQ(frame.GetPersonalPlayCounter(email), c.counter) << c.body;
    EXPECT_EQ(email, c.email) << c.body;
  }
}

// ---- Private data ----

TEST(FramePrivate, SetBytesAndGetBack) {
  TID3v2Frame frame("PRIV", 3);
  platform::TMemoryStream data(Hex("00 01 02"));
  data.SetPosition(3);
  frame.SetPrivateFrame("owner", data);
  // The data starts with a 00 of its own right after the owner's terminator. Only the first 00
  // ends the owner, so reading back must return all three data bytes.
  EXPECT_EQ(Body(frame), Raw("owner") + Hex("00 00 01 02"));
  std::string owner;
  platform::TMemoryStream out;
  EXPECT_TRUE(frame.GetPrivateFrame(owner, out));
  EXPECT_EQ(owner, "owner");
  EXPECT_EQ(out.Bytes(), Hex("00 01 02"));
}

TEST(FramePrivate, MalformedBodies) {
  const struct {
    const char* body;
    bool ok;
    const char* owner;
    const char* data;
  } cases[] = {
      {"", false, "", ""},           {"41 42", false, "AB", ""},
      {"41 42 00", false, "AB", ""},  // ends right after the owner's 0x00
      {"00 00", true, "", "00"},     {"41 00 FF", true, "A", "FF"},
  };
  // At least one data byte is needed for success, but the owner is returned even on failure.
  for (const auto& c : cases) {
    std::string owner = "stale";
    platform::TMemoryStream out;
    EXPECT_EQ(WithBody("PRIV", 3, Hex(c.body)).GetPrivateFrame(owner, out), c.ok) << c.body;
    EXPECT_EQ(owner, c.owner) << c.body;
    EXPECT_EQ(out.Bytes(), Hex(c.data)) << c.body;
  }
}

// ---- Across all getters ----

TEST(FrameContents, CompressedFramesReadAsEmpty) {
  // Every body here would yield something if it were plain.
  for (uint8_t version : {3, 4}) {
    // The compression bit sits in the second flag byte of both versions, at a different position
    // in each.
    const uint8_t compression = version == 3 ? 0x80 : 0x08;
    const TBuffer body = Hex("00 41 42 43 00 05 44 00 00 00 00 01 99");
    // The body has 13 bytes. Below 128 a plain size and the 7-bits-per-byte size of version 4 look
    // the same, so one header layout serves both versions.
    const TID3v2Frame frame = ReadFrame(version, Raw("APIC") + Hex("00 00 00") +
                                                     TBuffer{static_cast<uint8_t>(body.size())} +
                                                     TBuffer{0x00, compression} + body);
    std::string a = "stale", b = "stale";
    EXPECT_EQ(frame.GetText(), "");
    EXPECT_EQ(frame.GetUserText(a), "");
    EXPECT_EQ(a, "");
    a = b = "stale";
    EXPECT_EQ(frame.GetCommentsLyrics(a, b), "");
    EXPECT_EQ(a + b, "");
    EXPECT_EQ(frame.GetURL(), "");
    a = "stale";
    EXPECT_EQ(frame.GetUserdefinedURL(a), "");
    EXPECT_EQ(a, "");
    uint8_t type = 9;
    a = b = "stale";
    platform::TMemoryStream out;
    EXPECT_FALSE(frame.GetPicture(a, type, b, out));
    EXPECT_EQ(a + b, "");
    EXPECT_EQ(type, 0);
    a = "stale";
    EXPECT_EQ(frame.GetRating(a), 0);
    EXPECT_EQ(a, "");
    EXPECT_EQ(frame.GetPersonalPlayCounter(a), 0u);
    EXPECT_FALSE(frame.GetPrivateFrame(a, out));
    EXPECT_EQ(a, "");
    // The same stream went through GetPicture and GetPrivateFrame, so this shows that neither
    // wrote to it.
    EXPECT_EQ(out.GetSize(), 0);
    EXPECT_EQ(Body(frame), body);  // still carried as it was
  }
}

// Every short body with awkward bytes through every getter: texts come back
// as well-formed UTF-8 and nothing is appended that the body did not hold.
TEST(FrameContents, ShortBodiesThroughEveryGetter) {
  // The values cover the four encoding bytes, which double as NULs and small numbers, a plain
  // letter, a UTF-8 lead byte, the high byte of a surrogate and both BOM bytes.
  const uint8_t alphabet[] = {0x00, 0x01, 0x02, 0x03, 0x41, 0xC3, 0xD8, 0xFE, 0xFF};
  // Starts with one empty body, which is tested too and is the seed for all longer ones. With 9
  // byte values and lengths 0 to 4 this gives 1 + 9 + 81 + 729 + 6561 = 7381 bodies.
  std::vector<TBuffer> bodies{{}};
  for (size_t length = 1; length <= 4; ++length) {
    const size_t before = bodies.size();
    for (size_t i = 0; i < before; ++i)
      if (bodies[i].size() == length - 1)
        for (uint8_t b : alphabet) {
          // Extends a copy, and the loop works by index, because push_back may reallocate the
          // vector and invalidate references into it.
          TBuffer next = bodies[i];
          next.push_back(b);
          bodies.push_back(next);
        }
  }
  for (const TBuffer& body : bodies) {
    for (uint8_t version : {2, 3, 4}) {
      // One picture frame serves all getters, since they read the body by their own layout and do
      // not depend on the frame ID.
      const TID3v2Frame frame = WithBody(version == 2 ? "PIC" : "APIC", version, body);
      std::string a, b;
      uint8_t type = 0;
      platform::TMemoryStream out;
      EXPECT_TRUE(platform::IsValidUtf8(frame.GetText()));
      EXPECT_TRUE(platform::IsValidUtf8(frame.GetUserText(a)) && platform::IsValidUtf8(a));
      EXPECT_TRUE(platform::IsValidUtf8(frame.GetCommentsLyrics(a, b)) && platform::IsValidUtf8(b));
      // Here a holds the language, raw bytes that need not be UTF-8, so only its length is
      // checked.
      EXPECT_LE(a.size(), 3u);
      EXPECT_EQ(frame.GetURL().size(), body.size());
      // The returned URL is not checked, since its bytes are passed on undecoded; only the
      // description must be valid UTF-8.
      frame.GetUserdefinedURL(a);
      EXPECT_TRUE(platform::IsValidUtf8(a));
      const bool picture = frame.GetPicture(a, type, b, out);
      EXPECT_TRUE(platform::IsValidUtf8(b));
      // Success and appended data must go together: a true result with nothing written, or data
      // written on failure, breaks callers that trust the result.
      EXPECT_EQ(picture, out.GetSize() > 0);
      EXPECT_LT(out.GetSize(), static_cast<int64_t>(body.size()) + 1);
      frame.GetRating(a);
      EXPECT_LE(a.size(), body.size());
      EXPECT_EQ(frame.GetPersonalPlayCounter(a), 0u);  // never 4 bytes after a rating
      platform::TMemoryStream priv;
      const bool ok = frame.GetPrivateFrame(a, priv);
      // Owner, its terminator and the data must fit in the body. "41 00 FF" gives 1 + 1 + 1 = 3,
      // exactly its length; on failure no terminator is counted.
      EXPECT_EQ(a.size() + priv.GetSize() + (ok ? 1 : 0) <= body.size(), true);
    }
  }
}

}  // namespace
}  // namespace rillwerk

namespace rillwerk {
namespace {

using namespace frametest;

// ---- Several values of a text frame ----

TEST(FrameTextList, ReadsValuesSeparatedByTheTerminatorInEveryVersion) {
  const struct {
    uint8_t version;
    const char* body;
    std::vector<std::string> values;
  } cases[] = {
      {4, "00 41 00 42", {"A", "B"}},
      {4, "00 41 00 42 00", {"A", "B"}},  // a closing terminator adds no value
      {4, "00 41 00 00 42", {"A", "", "B"}},
      {4, "03 C3 A4 00 42", {"\xC3\xA4", "B"}},
      {4, "01 FF FE 41 00 00 00 FF FE 42 00", {"A", "B"}},  // each value with its BOM
      {4, "02 00 41 00 00 00 42", {"A", "B"}},
      {3, "00 41 00 42", {"A", "B"}},  // taggers write them in version 2.3 too
      {3, "00 41 2F 42", {"A/B"}},     // "/" is part of the text when read
      {4, "00", {}},
      {4, "", {}},
  };
  // Empty values between two terminators are kept, but a body without any text gives an empty
  // list, not a list with one empty value.
  for (const auto& c : cases) {
    const TID3v2Frame frame = WithBody("TPE1", c.version, Hex(c.body));
    EXPECT_EQ(frame.GetTextList(), c.values) << c.body;
  }
}

TEST(FrameTextList, WritesSeparatorsOfTheVersion) {
  const struct {
    uint8_t version;
    std::vector<std::string> values;
    const char* body;
  } cases[] = {
      {4, {"A", "B"}, "00 41 00 42"},
      {4, {"A", "\xE2\x82\xAC"}, "01 FF FE 41 00 00 00 FF FE AC 20"},  // one needs UTF-16: all
      {4, {"A"}, "00 41"},
      {3, {"A", "B"}, "00 41 2F 42"},
      {2, {"A", "B", "C"}, "00 41 2F 42 2F 43"},
      {4, {}, "00"},
  };
  // Version 4 separates values with the terminator, versions 2 and 3 with "/". A list written in
  // an older version therefore reads back as one value such as "A/B".
  for (const auto& c : cases) {
    TID3v2Frame frame("TPE1", c.version);
    // Version 2 IDs have three characters, so the frame built with the four-character ID is
    // replaced.
    if (c.version == 2) frame = TID3v2Frame("TP1", 2);
    frame.SetTextList(c.values);
    EXPECT_EQ(Body(frame), Hex(c.body)) << c.body;
  }
}

TEST(FrameTextList, UserTextKeepsItsDescriptionBeforeTheValues) {
  TID3v2Frame frame("TXXX", 4);
  frame.SetUserTextList("K", {"A", "B"});
  // The first terminator closes the description and the next one separates the values, so the
  // description must always come first.
  EXPECT_EQ(Body(frame), Hex("00 4B 00 41 00 42"));
  std::string description;
  EXPECT_EQ(frame.GetUserTextList(description), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(description, "K");
  TID3v2Frame old("TXXX", 3);
  old.SetUserTextList("K", {"A", "B"});
  EXPECT_EQ(Body(old), Hex("00 4B 00 41 2F 42"));
  // Too short to hold a value: nothing, as GetUserText.
  EXPECT_TRUE(WithBody("TXXX", 4, Hex("00 4B")).GetUserTextList(description).empty());
}

}  // namespace
}  // namespace rillwerk

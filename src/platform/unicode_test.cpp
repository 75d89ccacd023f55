/*
 * Checks the UTF-8 decoder, the conversions, letter case, base64 and JSON strings against tables
 * of bytes and expected results. Malformed input gets as much attention as well-formed text, since
 * the functions treat it differently: the decoder refuses it, the conversions and JSON replace it
 * byte by byte, and lower-casing keeps it. A sweep over the code points of the case tables adds
 * what the chosen pairs cannot show.
 */
#include "platform/unicode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace platform {
namespace {

struct TDecodeCase {
  // Ends at the first NUL, so no case can hold a zero byte.
  const char* bytes;
  char32_t cp;    // 0: the bytes form no character
  size_t length;  // bytes of the sequence when well-formed
};

TEST(Unicode, DecodesWellFormedSequencesOnly) {
  // clang-format off
  const TDecodeCase cases[] = {
      {"A", U'A', 1},
      {"\xC2\x80", 0x80, 2},
      {"\xC3\xBC", U'ü', 2},
      {"\xE2\x82\xAC", U'€', 3},
      {"\xEF\xBF\xBD", 0xFFFD, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\x80", 0, 0},                // continuation byte without a lead
      {"\xC0\x80", 0, 0},            // overlong forms
      {"\xC1\xBF", 0, 0},
      {"\xE0\x9F\xBF", 0, 0},
      {"\xF0\x8F\xBF\xBF", 0, 0},
      {"\xED\xA0\x80", 0, 0},        // surrogate
      {"\xF4\x90\x80\x80", 0, 0},    // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\xC3", 0, 0},                // cut short
      {"\xE2\x82", 0, 0},
      {"\xC3(", 0, 0},               // lead followed by no continuation
      {"\xE2(\xAC", 0, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The "x" in front makes decoding start at 1, so an index that is ignored or reset would show.
    const std::string text = std::string("x") + c.bytes;
    SCOPED_TRACE(testing::PrintToString(text));
    size_t i = 1;
    char32_t cp = 0;
    const bool wellFormed = c.cp != 0;
    EXPECT_EQ(DecodeUtf8(text, i, cp), wellFormed);
    // A refused sequence must leave the index at 1.
    EXPECT_EQ(i, wellFormed ? 1 + c.length : 1);
    if (wellFormed) {
      EXPECT_EQ(cp, c.cp);
    }
    // A malformed byte counts as one character even where decoding fails.
    EXPECT_EQ(Utf8CharLength(text, 1), wellFormed ? c.length : 1);
    // The whole text is valid only if the sequence also reaches its end, with nothing left over.
    EXPECT_EQ(IsValidUtf8(text), wellFormed && 1 + c.length == text.size());
  }
  // An index at the very end: nothing to decode, length 0. Empty text, by contrast, is valid.
  size_t end = 1;
  char32_t cp = 0;
  EXPECT_FALSE(DecodeUtf8("x", end, cp));
  EXPECT_EQ(Utf8CharLength("x", 1), 0u);
  EXPECT_TRUE(IsValidUtf8(""));
}

TEST(Unicode, ConversionsReplaceMalformedInput) {
  // U+1F600 needs four bytes in UTF-8 and a surrogate pair in UTF-16, so both directions cross
  // that border.
  EXPECT_EQ(u"A\u00FC\U0001F600", Utf8ToUtf16("A\xC3\xBC\xF0\x9F\x98\x80"));
  EXPECT_EQ("A\xC3\xBC\xF0\x9F\x98\x80", Utf16ToUtf8(u"A\u00FC\U0001F600"));
  // The unpaired high half is replaced, but the "A" after it must survive.
  EXPECT_EQ(
      "\xEF\xBF\xBD"
      "A",
      Utf16ToUtf8(std::u16string{0xD800, u'A'}));
  // C3 asks for a continuation byte and "A" is none: only C3 is replaced. The literal is split
  // because the hex escape would otherwise take in the "A".
  EXPECT_EQ(u"\uFFFDA", Utf8ToUtf16("\xC3"
                                    "A"));
  EXPECT_EQ(u"\uFFFD\uFFFD", Utf8ToUtf16("\xE2\x82"));  // one per stray byte
  // An encoded surrogate: ED is refused, then A0 and 80 are each stray, hence three replacements.
  EXPECT_EQ(U"\uFFFD\uFFFD\uFFFDa", Utf8ToUtf32("\xED\xA0\x80"
                                                "a"));
  // The length of 7 takes in the closing NUL, which is trimmed like a blank.
  EXPECT_EQ("Rock", TrimControl(std::string("  Rock\0", 7)));
}

TEST(Unicode, UpperAndLowerCasePairs) {
  // clang-format off
  const std::pair<char32_t, char32_t> pairs[] = {
      {U'A', U'a'}, {U'J', U'j'}, {U'Z', U'z'},
      {U'À', U'à'}, {U'Ä', U'ä'}, {U'Ö', U'ö'}, {U'Ø', U'ø'}, {U'Ü', U'ü'}, {U'Þ', U'þ'},
      {U'Ÿ', U'ÿ'},
      {U'Ā', U'ā'}, {U'Ķ', U'ķ'}, {U'Ĺ', U'ĺ'}, {U'Ł', U'ł'}, {U'Ň', U'ň'}, {U'Ŋ', U'ŋ'},
      {U'Ŷ', U'ŷ'}, {U'Ź', U'ź'}, {U'Ž', U'ž'},
      {U'Α', U'α'}, {U'Ρ', U'ρ'}, {U'Σ', U'σ'}, {U'Ω', U'ω'}, {U'Ϋ', U'ϋ'},
      {U'Ѐ', U'ѐ'}, {U'Ё', U'ё'}, {U'Џ', U'џ'}, {U'А', U'а'}, {U'Я', U'я'},
  };
  // clang-format on
  for (const auto& [upper, lower] : pairs) {
    // As a number, so that a failure names the code point.
    SCOPED_TRACE(static_cast<uint32_t>(upper));
    // Each letter is mapped both ways, and a letter already in the wanted case must stay.
    EXPECT_EQ(ToUpperCase(lower), upper);
    EXPECT_EQ(ToLowerCase(upper), lower);
    EXPECT_EQ(ToUpperCase(upper), upper);
    EXPECT_EQ(ToLowerCase(lower), lower);
  }
}

TEST(Unicode, NonLettersAndCaselessLettersUnchanged) {
  // Many of these sit in gaps between rows: × and ÷ between the Latin-1 rows, U+0138 and U+0149
  // between the paired ones. U+03C2 less 0x20 is U+03A2, which the Greek rows leave out.
  for (char32_t c : {U'1', U'-', U'\x1b', U'\r', U'×', U'÷', U'ß', U'µ', U'ĸ', U'ŉ', U'ſ', U'ς',
                     char32_t{0x3A2}, U'€', char32_t{0x1F600}}) {
    SCOPED_TRACE(static_cast<uint32_t>(c));
    EXPECT_EQ(ToUpperCase(c), c);
    EXPECT_EQ(ToLowerCase(c), c);
  }
}

// Every letter the tables change comes back: no two rows claim one letter.
TEST(Unicode, CaseMappingIsOneToOne) {
  // 0x600 is past the highest letter of the tables, U+045F.
  for (char32_t c = 0; c < 0x600; ++c) {
    SCOPED_TRACE(static_cast<uint32_t>(c));
    const char32_t lower = ToLowerCase(c);
    const char32_t upper = ToUpperCase(c);
    // A letter with a lower case must itself be upper case and be what that lower case leads back
    // to.
    if (lower != c) {
      EXPECT_EQ(ToUpperCase(lower), c);
      EXPECT_EQ(upper, c);
    }
    if (upper != c) {
      EXPECT_EQ(ToLowerCase(upper), c);
      EXPECT_EQ(lower, c);
    }
  }
}

TEST(Unicode, LowerCaseTextKeepsMalformedBytes) {
  // One letter from each of several rows, among them Ÿ, whose lower case has a smaller code.
  EXPECT_EQ(LowerCaseUtf8("/Musik/HÖRSPIELE/ŸΣЁ"), "/musik/hörspiele/ÿσё");
  EXPECT_EQ(LowerCaseUtf8("A\xff"
                          "B\xc3"),
            "a\xff"
            "b\xc3");
  // C3 is kept alone and decoding resumes at "(", so the Ä behind it is still lowered.
  EXPECT_EQ(LowerCaseUtf8("\xc3\x28Ä"), "\xc3(ä");
  EXPECT_EQ(LowerCaseUtf8("\xC0\xC1\xED\xA0\x80"), "\xC0\xC1\xED\xA0\x80");
  EXPECT_EQ(LowerCaseUtf8(""), "");
}

TEST(Unicode, Base64AsBase64ReadsIt) {
  // Lengths of 1, 2, 3 and 4 bytes cover each kind of padding. The bytes 00 FF FE need an explicit
  // length and reach the last two digits, '/' and '+'.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {std::string("\x00\xff\xfe", 3), "AP/+"},
      {"/in/H\xf6rbuch.mp3", "L2luL0j2cmJ1Y2gubXAz"},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64(c.first), c.second) << c.second;
}

TEST(Unicode, JsonStringEscapesWhatJsonMustAndReplacesMalformedBytes) {
  // std::string on both sides, so that the cases with a NUL keep it.
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"Hörbuch €", "\"Hörbuch €\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"Zeile\nUmbruch\r\t", "\"Zeile\\nUmbruch\\r\\t\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {std::string("\x00", 1), "\"\\u0000\""},
      {"/in/H\xf6rbuch", "\"/in/H\xEF\xBF\xBDrbuch\""},  // Latin-1 ö: one U+FFFD
      {"\xC3(", "\"\xEF\xBF\xBD(\""},
      {"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},  // one for each byte
      {"/", "\"/\""},
  };
  for (const auto& c : cases) {
    const std::string json = JsonString(c.first);
    EXPECT_EQ(json, c.second);
    // Must hold for the malformed inputs too.
    EXPECT_TRUE(IsValidUtf8(json));
  }
}

}  // namespace
}  // namespace platform

/*
 * Reads and writes UTF-8, UTF-16 and UTF-32, maps letter case by table, and forms base64, JSON
 * strings and terminal widths. DecodeUtf8 is the strict reader beneath validation, the conversions
 * from UTF-8, lower-casing and JSON. It moves the caller's index only on success, so a loop that
 * goes on after a failure must step over the bad byte itself. AppendUtf8 is its counterpart and
 * replaces values UTF-8 cannot carry. Nothing is kept between calls; the tables are constant.
 */
#include "platform/unicode.h"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool IsSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// Letters whose lower case is the upper case plus `offset`: every `step`-th
// code from `first` to `last` (the upper-case letters).
struct TCaseRange {
  char32_t first;
  char32_t last;
  // 2 where upper and lower case alternate: 0x0100 is upper, 0x0101 its lower case, 0x0102 the
  // next upper.
  char32_t step;
  // Signed, because one row maps downwards: 0x178 - 0x79 = 0xFF.
  int32_t offset;
};

// clang-format off
constexpr TCaseRange kCaseRanges[] = {
    {U'A',   U'Z',   1, 0x20},   // Basic Latin
    {0x00C0, 0x00D6, 1, 0x20},   // À..Ö (× is no letter)
    {0x00D8, 0x00DE, 1, 0x20},   // Ø..Þ
    {0x0100, 0x0136, 2, 1},      // Ā..Ķ: pairs, upper case even
    {0x0139, 0x0147, 2, 1},      // Ĺ..Ň: pairs, upper case odd
    {0x014A, 0x0176, 2, 1},      // Ŋ..Ŷ
    {0x0178, 0x0178, 1, -0x79},  // Ÿ: its lower case ÿ is in Latin-1
    {0x0179, 0x017D, 2, 1},      // Ź..Ž
    {0x0391, 0x03A1, 1, 0x20},   // Greek Α..Ρ
    {0x03A3, 0x03AB, 1, 0x20},   // Σ..Ϋ
    {0x0400, 0x040F, 1, 0x50},   // Cyrillic Ѐ..Џ
    {0x0410, 0x042F, 1, 0x20},   // А..Я
};
// clang-format on

bool InRange(const TCaseRange& r, int64_t c) {
  // `c` is 64 bits wide and signed because ToUpperCase subtracts an offset first, which may go
  // below zero. The bounds are tested before the remainder, so that is taken of a non-negative
  // distance: 0x101 in the row from 0x100 leaves 1 and is no upper-case letter.
  return c >= r.first && c <= r.last && (c - r.first) % r.step == 0;
}

// One character at `i`; a malformed byte yields U+FFFD and is passed.
char32_t NextCodePoint(std::string_view text, size_t& i) {
  char32_t cp;
  if (DecodeUtf8(text, i, cp)) return cp;
  ++i;
  return kReplacement;
}

}  // namespace

// Judges the lead alone. E0, ED, F0 and F4 can still begin an overlong form, a surrogate or a
// value too large, which DecodeUtf8 finds from the finished value.
size_t Utf8LengthByLead(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool DecodeUtf8(std::string_view text, size_t& i, char32_t& cp) {
  if (i >= text.size()) return false;
  const auto lead = static_cast<unsigned char>(text[i]);
  const size_t length = Utf8LengthByLead(lead);
  // `i` is below the size here, so the subtraction cannot wrap, and no byte past the end is read
  // below.
  if (length == 0 || length > text.size() - i) return false;
  // The lead byte keeps 7, 5, 4 or 3 bits of the value.
  char32_t value = lead & (0x7F >> (length == 1 ? 0 : length));
  // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82, then 0x20AC.
  for (size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return false;
    value = (value << 6) | (b & 0x3F);
  }
  // The smallest value that needs each length, indexed by length; entry 0 is not reached. E0 9F BF
  // gives 0x7FF, below the 0x800 of three bytes, and is refused as overlong.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > kMaxCodePoint || IsSurrogate(value)) return false;
  // Both results are written only after the last check, so a failed call leaves them as they were.
  cp = value;
  i += length;
  return true;
}

size_t Utf8CharLength(std::string_view text, size_t i) {
  if (i >= text.size()) return 0;
  size_t end = i;
  char32_t cp;
  return DecodeUtf8(text, end, cp) ? end - i : 1;
}

bool IsValidUtf8(std::string_view text) {
  char32_t cp;
  for (size_t i = 0; i < text.size();)
    if (!DecodeUtf8(text, i, cp)) return false;
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Replaced before the length is chosen, so what is appended is always well-formed.
  if (cp > kMaxCodePoint || IsSurrogate(cp)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // For 0x20AC the three parts are 2, 2 and 0x2C, giving E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::u32string Utf8ToUtf32(std::string_view text) {
  std::u32string out;
  // Enough for any input: a byte gives at most one code point.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) out += NextCodePoint(text, i);
  return out;
}

std::string Utf32ToUtf8(std::u32string_view text) {
  std::string out;
  // A lower bound only; text beyond ASCII makes the string grow.
  out.reserve(text.size());
  for (char32_t cp : text) AppendUtf8(out, cp);
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough here too, as four bytes give two units and shorter sequences one.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) AppendUtf16(out, NextCodePoint(text, i));
  return out;
}

// Checks no range: `cp` must be at most U+10FFFF, and a surrogate would be written as it is.
// NextCodePoint yields neither.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
    return;
  }
  // Twenty bits remain, ten for each half: 0x1F600 leaves 0xF600, which gives D83D and DE00.
  cp -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (cp >> 10));
  out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    // A high half counts only with a low half right after it. Otherwise it alone is replaced, and
    // the following unit is read on its own in the next round.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsSurrogate(u)) {
      u = kReplacement;
    }
    AppendUtf8(out, u);
  }
  return out;
}

char32_t ToUpperCase(char32_t c) {
  for (const TCaseRange& r : kCaseRanges) {
    // Works backwards: if `c` were the lower case of this row, its upper case would be `upper`,
    // which must then lie in the row. For 0xFF the row with -0x79 gives 0x178.
    const int64_t upper = static_cast<int64_t>(c) - r.offset;
    if (InRange(r, upper)) return static_cast<char32_t>(upper);
  }
  return c;
}

char32_t ToLowerCase(char32_t c) {
  for (const TCaseRange& r : kCaseRanges)
    if (InRange(r, c)) return static_cast<char32_t>(static_cast<int64_t>(c) + r.offset);
  return c;
}

std::string LowerCaseUtf8(std::string_view text) {
  std::string out;
  // Exact: in each row a letter and its lower case take the same number of UTF-8 bytes.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    if (DecodeUtf8(text, i, cp)) {
      AppendUtf8(out, ToLowerCase(cp));
    } else {
      out += text[i];
      ++i;
    }
  }
  return out;
}

std::string TrimControl(std::string_view text) {
  // Works on bytes. Those of a multi-byte character are 0x80 or more and are not trimmed; the
  // casts keep them from being negative where char is signed.
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return std::string(text.substr(b, e - b));
}

namespace {

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexDigits[] = "0123456789abcdef";

// The short escapes JSON has for controls; the others are written \u00XX.
char ShortEscape(char32_t cp) {
  switch (cp) {
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    default: return 0;
  }
}

}  // namespace

std::string Base64(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t count = std::min<size_t>(3, bytes.size() - i);
    // Three bytes make 24 bits, the first one highest; bytes missing at the end count as zero.
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) {
      group = group << 8 | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (size_t k = 0; k < 4; ++k) {
      // `count` bytes need `count` + 1 digits and '=' fills the rest. "f" is 0x660000: digits 25
      // and 32, so "Zg==".
      text += k <= count ? kBase64Digits[group >> (18 - 6 * k) & 0x3F] : '=';
    }
  }
  return text;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    // Kept so that a character needing no escape is copied with its own bytes.
    const size_t start = i;
    char32_t cp;
    if (!DecodeUtf8(text, i, cp)) {
      AppendUtf8(out, kReplacement);
      ++i;
      continue;
    }
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp < 0x20) {
      const char brief = ShortEscape(cp);
      out += brief != 0 ? std::string{'\\', brief}
                        : std::string("\\u00") + kHexDigits[cp >> 4] + kHexDigits[cp & 0xF];
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out + "\"";
}

namespace {

struct TRange {
  char32_t from;
  char32_t to;
};

// Both ends of a range belong to it, here and in kWide.
constexpr TRange kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
    {0x064B, 0x065F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
};

constexpr TRange kWide[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

template <size_t N>
bool InRanges(const TRange (&ranges)[N], char32_t c) {
  // A plain scan, so the rows need no order.
  for (const TRange& r : ranges)
    if (c >= r.from && c <= r.to) return true;
  return false;
}

}  // namespace

// What is in neither table takes one column, control characters included.
int DisplayWidth(char32_t c) {
  if (InRanges(kZeroWidth, c)) return 0;
  return InRanges(kWide, c) ? 2 : 1;
}

}  // namespace platform

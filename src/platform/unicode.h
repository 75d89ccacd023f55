// UTF-8 text: decoding, UTF-16 for the file formats that ask for it, the
// letter case of the alphabets names and descriptions are written in, and
// the forms text takes in the programs' JSON lines. Text is UTF-8 in
// std::string throughout.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Bytes of the sequence a lead byte starts (1 to 4); 0 for a byte that can
// start none (a continuation byte, C0, C1, F5 to FF).
size_t Utf8LengthByLead(unsigned char lead);
// Decodes the well-formed UTF-8 sequence at `i` (no overlong form, no
// surrogate, nothing above U+10FFFF) and moves `i` past it. False, with `i`
// unmoved, when the bytes at `i` form none.
bool DecodeUtf8(std::string_view text, size_t& i, char32_t& cp);
// Bytes of the character at `i`: the well-formed sequence, or 1 for a byte
// that starts none, so that a malformed byte is a character of its own and
// no byte is ever lost. 0 at the end.
size_t Utf8CharLength(std::string_view text, size_t i);
bool IsValidUtf8(std::string_view text);

// Malformed input becomes U+FFFD, one for each byte.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u32string Utf8ToUtf32(std::string_view text);
std::string Utf32ToUtf8(std::u32string_view text);
// Appends code point `cp` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
// Appends code point `cp` to `out` in UTF-16 (a surrogate pair beyond U+FFFF).
void AppendUtf16(std::u16string& out, char32_t cp);

// Letter case for Latin (with Latin-1 and Latin Extended-A), Greek and
// Cyrillic; every other character is returned unchanged.
char32_t ToUpperCase(char32_t c);
char32_t ToLowerCase(char32_t c);
// The text in lower case; malformed bytes are kept as they are.
std::string LowerCaseUtf8(std::string_view text);

// Columns a character takes in a terminal: 0 for combining marks and
// zero-width characters, 2 for East Asian wide ones and emoji, else 1.
int DisplayWidth(char32_t c);

// Removes every character with a code of 32 or less from both ends.
std::string TrimControl(std::string_view text);

// Standard base64 with padding, as base64(1) and Python's base64 module read
// it: the exact bytes of a name that is not UTF-8, beside its JSON text.
std::string Base64(std::string_view bytes);
// `text` as a JSON string, quotes included: '"', '\\' and the controls below
// U+0020 escaped, every other character as it is, a malformed byte as
// U+FFFD, so that the result is always valid UTF-8 and JSON.
std::string JsonString(std::string_view text);

}  // namespace platform

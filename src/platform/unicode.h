// UTF-8 / UTF-16 helpers. Text is UTF-8 in std::string throughout; UTF-16 is
// used only where a file format asks for it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Malformed input becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u32string Utf8ToUtf32(std::string_view text);
std::string Utf32ToUtf8(std::u32string_view text);
// Appends code point `cp` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// Removes every character with a code of 32 or less from both ends.
std::string TrimControl(std::string_view text);

}  // namespace platform

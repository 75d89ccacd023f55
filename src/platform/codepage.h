// Conversion between 8-bit text in a Windows code page and UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The code page that stands for "the system's ANSI code page".
constexpr uint32_t kAnsiCodePage = 1252;
constexpr uint32_t kUtf8CodePage = 65001;

// Decodes `bytes` from code page `codePage` (0 = the ANSI code page) to UTF-8.
// Bytes the code page does not define become U+FFFD. False when the code page
// is unknown here; `out` is then empty.
bool CodePageToUtf8(std::string_view bytes, uint32_t codePage, std::string& out);

// Encodes UTF-8 `text` into code page `codePage` (0 = the ANSI code page).
// Characters without a counterpart become '?'. False when the code page is unknown.
bool Utf8ToCodePage(std::string_view text, uint32_t codePage, std::string& out);

// True when code page `codePage` (0 = the ANSI code page) holds the
// character, so that it comes back from its bytes as it was.
bool FitsCodePage(char32_t c, uint32_t codePage);

// Shorthands for the ANSI code page; they cannot fail.
std::string AnsiToUtf8(std::string_view bytes);
std::string Utf8ToAnsi(std::string_view text);

}  // namespace platform

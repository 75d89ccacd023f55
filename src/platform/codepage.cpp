/*
 * Tests a character by converting it to the code page and back.
 */
#include "platform/codepage.h"

#include "platform/unicode.h"

namespace platform {

bool FitsCodePage(char32_t c, uint32_t codePage) {
  std::string character;
  AppendUtf8(character, c);
  std::string bytes, back;
  // Unmappable characters still convert, to '?', so only the comparison exposes them.
  return Utf8ToCodePage(character, codePage, bytes) && CodePageToUtf8(bytes, codePage, back) &&
         back == character;
}

}  // namespace platform

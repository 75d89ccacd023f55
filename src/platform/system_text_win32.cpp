/*
 * Converts UTF-8 text to the ANSI code page and reports that page's number.
 */
#include "platform/codepage.h"
#include "platform/system_text.h"
#include "platform/wide_win32.h"

namespace platform {

std::string SystemText(const std::string& utf8) { return Utf8ToAnsi(utf8); }
uint32_t SystemTextCodePage() { return ::GetACP(); }

}  // namespace platform

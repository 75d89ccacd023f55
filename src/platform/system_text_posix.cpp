/*
 * Passes text through unchanged, since system text is UTF-8 here.
 */
#include "platform/codepage.h"
#include "platform/system_text.h"

namespace platform {

std::string SystemText(const std::string& utf8) { return utf8; }
uint32_t SystemTextCodePage() { return kUtf8CodePage; }

}  // namespace platform

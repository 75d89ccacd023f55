// Text as the platform's own text files hold it (the log): in
// SystemTextCodePage(), the ANSI code page on Windows, UTF-8 elsewhere.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

std::string SystemText(const std::string& utf8);
uint32_t SystemTextCodePage();

}  // namespace platform

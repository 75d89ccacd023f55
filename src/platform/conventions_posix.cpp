#include "platform/codepage.h"
#include "platform/conventions.h"

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string SystemText(const std::string& utf8) { return utf8; }
uint32_t SystemTextCodePage() { return kUtf8CodePage; }

TQuietCriticalErrors::TQuietCriticalErrors() = default;
TQuietCriticalErrors::~TQuietCriticalErrors() = default;

}  // namespace platform

#include "platform/conventions.h"

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // With `argc` 0 the range is empty, not reversed.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

TQuietCriticalErrors::TQuietCriticalErrors() = default;
TQuietCriticalErrors::~TQuietCriticalErrors() = default;

}  // namespace platform

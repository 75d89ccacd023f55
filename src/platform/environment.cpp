#include "platform/environment.h"

#include <cstdlib>
#include <string>

namespace platform {
namespace {

constexpr long long kMostMilliseconds = 3600 * 1000;

}  // namespace

std::chrono::milliseconds MillisecondsFromEnvironment(const char* name,
                                                      std::chrono::milliseconds otherwise) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text < '0' || *text > '9') return otherwise;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (*end != '\0' || value > kMostMilliseconds) return otherwise;
  return std::chrono::milliseconds(value);
}

}  // namespace platform

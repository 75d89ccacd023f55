/*
 * Writes the failure to standard error; std::endl flushes it at once.
 */
#include <iostream>

#include "platform/message.h"

namespace platform {

void ShowErrorMessage(const std::string& caption, const std::string& message) {
  std::cerr << caption << ": " << message << std::endl;
}

}  // namespace platform

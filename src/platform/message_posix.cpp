#include <iostream>

#include "platform/message.h"

namespace rillwerk {

void ShowErrorMessage(const std::string& caption, const std::string& message) {
  std::cerr << caption << ": " << message << std::endl;
}

}  // namespace rillwerk

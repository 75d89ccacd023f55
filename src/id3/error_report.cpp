#include "id3/error_report.h"

#include <iostream>

namespace rillwerk {

void ReportTagError(const std::string& message) {
  std::cerr << "Error: " << message << std::endl;
}

}  // namespace rillwerk

// Reports an unexpected failure inside a tag operation to the user before the
// operation returns ID3ERR_Unclassified: a message box on Windows, one line
// "Error: <message>" on standard error elsewhere.
#pragma once

#include <string>

namespace rillwerk {

void ReportTagError(const std::string& message);

}  // namespace rillwerk

// Reports an unexpected failure inside a tag operation to the user before the
// operation returns ID3ERR_Unclassified: a message box on Windows, one line
// "Error: <message>" on standard error elsewhere.
#pragma once

#include <exception>
#include <string>

#include "id3/mp3_error.h"

namespace rillwerk {

void ReportTagError(const std::string& message);

// Runs one tag operation; a failure it did not handle itself is reported
// and becomes ID3ERR_Unclassified.
template <typename Operation>
TMP3Error Guarded(Operation operation) {
  try {
    return operation();
  } catch (const std::exception& error) {
    ReportTagError(error.what());
    return ID3ERR_Unclassified;
  }
}

}  // namespace rillwerk

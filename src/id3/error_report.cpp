#include "id3/error_report.h"

#include "platform/message.h"

namespace rillwerk {

void ReportTagError(const std::string& message) { platform::ShowErrorMessage("Error", message); }

}  // namespace rillwerk

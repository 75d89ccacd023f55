#include "id3/error_report.h"

#include "platform/message.h"

namespace rillwerk {
namespace {

// Per thread: conversions side by side each collect their own.
thread_local TReportCollector* collector = nullptr;

}  // namespace

TReportCollector::TReportCollector() : FOuter(collector) { collector = this; }

TReportCollector::~TReportCollector() { collector = FOuter; }

void ReportTagError(const std::string& message) {
  if (collector != nullptr) {
    collector->Add(message);
  } else {
    platform::ShowErrorMessage("Error", message);
  }
}

}  // namespace rillwerk

/// @file
/// Reports an unexpected failure inside a tag operation to the user before the
/// operation returns ID3ERR_Unclassified: a message box on Windows, one line
/// "Error: <message>" on standard error elsewhere. A program that decides
/// itself what reaches its user collects the reports of a thread instead.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "id3/mp3_error.h"

namespace rillwerk {

/// Tells the user of an unexpected failure in a tag operation (or hands it
/// to the innermost TReportCollector of the thread).
void ReportTagError(const std::string& message);

/// While an object lives, the reports of the thread that made it are kept
/// here and shown nowhere. Objects nest; the innermost collects.
class TReportCollector {
 public:
  TReportCollector();
  ~TReportCollector();
  TReportCollector(const TReportCollector&) = delete;
  TReportCollector& operator=(const TReportCollector&) = delete;

  /// The reports collected so far, in their order.
  const std::vector<std::string>& Messages() const { return FMessages; }
  /// Collects one report (ReportTagError calls it).
  void Add(const std::string& message) { FMessages.push_back(message); }

 private:
  TReportCollector* FOuter;
  std::vector<std::string> FMessages;
};

/// Runs one tag operation; a failure it did not handle itself is reported
/// and becomes ID3ERR_Unclassified.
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

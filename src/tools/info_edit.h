// The tag changes sondrel-info makes to one file.
#pragma once

#include <optional>
#include <string>

#include "tools/info_options.h"

namespace sondrel {

// Why a file could not be read or changed: the name of the error code
// ("FileErr_NoFile", ...) and what could not be done.
struct TInfoProblem {
  std::string code;
  std::string message;
};

// Removes and writes tags as the options ask; nothing when all went well.
std::optional<TInfoProblem> EditFile(const std::string& path, const TInfoOptions& options);

}  // namespace sondrel

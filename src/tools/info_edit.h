// The tag changes sondrel-info makes to one file.
#pragma once

#include <string>

#include "tools/info_options.h"

namespace sondrel {

// Removes and writes tags as the options ask. Returns "" on success, else the
// reason for the one error line of this file.
std::string EditFile(const std::string& path, const TInfoOptions& options);

}  // namespace sondrel

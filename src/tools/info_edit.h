// The tag changes sondrel-info makes to one file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/info_inputs.h"
#include "tools/info_options.h"

namespace sondrel {

// Why a file could not be read or changed: the name of the error code
// ("FileErr_NoFile", ...) and what could not be done.
struct TInfoProblem {
  std::string code;
  std::string message;
};

struct TEditOutcome {
  std::optional<TInfoProblem> problem;
  // What a version change mapped or dropped.
  std::vector<std::string> notices;
  // With --dry-run: the report of the file as the edit would leave it,
  // with its "changes".
  std::optional<nlohmann::ordered_json> dryRun;
};

// Removes and writes tags as the options ask (with --dry-run only in
// memory); no problem when all went well.
TEditOutcome EditFile(const std::string& path, const TInfoOptions& options,
                      const TEditInputs& inputs);

}  // namespace sondrel

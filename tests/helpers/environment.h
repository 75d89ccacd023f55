// Environment variables of this process set for a test, and given back
// their old values (or removed again) when the object goes.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testhelpers {

class TScopedEnvironment {
 public:
  TScopedEnvironment() = default;
  ~TScopedEnvironment();
  TScopedEnvironment(const TScopedEnvironment&) = delete;
  TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

  // Sets `name` to `value`, or removes it without one.
  void Set(const std::string& name, const std::optional<std::string>& value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;  // oldest first
};

// The system's own setting and removal of a variable.
void PutEnvironment(const std::string& name, const std::optional<std::string>& value);

}  // namespace testhelpers

/*
 * Saves each variable's old value before changing it and restores in reverse order, so one set
 * twice ends with its first value.
 */
#include "helpers/environment.h"

#include <cstdlib>

namespace testhelpers {

TScopedEnvironment::~TScopedEnvironment() {
  for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) PutEnvironment(it->first, it->second);
}

void TScopedEnvironment::Set(const std::string& name, const std::optional<std::string>& value) {
  const char* old = std::getenv(name.c_str());
  // Copied before the change, which may invalidate the pointer from getenv.
  FSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  PutEnvironment(name, value);
}

}  // namespace testhelpers

/*
 * Sets a variable, replacing a value it already has, or unsets it without one.
 */
#include <stdlib.h>

#include "helpers/environment.h"

namespace testhelpers {

void PutEnvironment(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace testhelpers

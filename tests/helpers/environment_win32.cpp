#include <stdlib.h>

#include "helpers/environment.h"

namespace testhelpers {

// Both the C library's copy (getenv) and the process's (GetEnvironmentVariable).
void PutEnvironment(const std::string& name, const std::optional<std::string>& value) {
  ::_putenv_s(name.c_str(), value ? value->c_str() : "");
}

}  // namespace testhelpers

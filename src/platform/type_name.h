// Readable names of C++ types, for reports of unexpected exceptions.
#pragma once

#include <string>
#include <typeinfo>

namespace platform {

// The class name without its namespaces ("EInOutError"), or the compiler's
// own name when it cannot be demangled.
std::string ClassName(const std::type_info& type);

}  // namespace platform

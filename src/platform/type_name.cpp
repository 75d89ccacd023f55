// Demangling through the C++ ABI of GCC and Clang, the compilers of every
// platform built here (mingw-w64 for Windows included).
#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/type_name.h"

namespace platform {

std::string ClassName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  if (status != 0 || !demangled) return type.name();
  std::string name = demangled.get();
  // Cut the namespaces, but not inside template arguments.
  int depth = 0;
  size_t cut = 0;
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '<')
      ++depth;
    else if (name[i] == '>')
      --depth;
    else if (depth == 0 && name[i] == ':' && name[i + 1] == ':')
      cut = i + 2;
  }
  return name.substr(cut);
}

}  // namespace platform

/*
 * Copies the arguments behind the program name; argc 0 gives none.
 */
#include "platform/tool_arguments.h"

namespace platform {

std::vector<std::string> ToolArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace platform

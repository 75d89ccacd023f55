#include "platform/console_streams.h"

namespace platform {

struct TConsoleStreams::TState {};

TConsoleStreams::TConsoleStreams() = default;
TConsoleStreams::~TConsoleStreams() = default;

}  // namespace platform

/*
 * Shows the failure in a message box and returns once the user has closed it.
 */
#include "platform/message.h"
#include "platform/wide_win32.h"

namespace platform {

void ShowErrorMessage(const std::string& caption, const std::string& message) {
  ::MessageBoxW(nullptr, Widen(message).c_str(), Widen(caption).c_str(),
                MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

}  // namespace platform

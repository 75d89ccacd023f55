// Telling the user about a failure the program goes on after.
#pragma once

#include <string>

namespace platform {

// Windows: a task-modal message box with the error icon, brought to the
// front, that waits for its OK. Elsewhere: one line "<caption>: <message>"
// on standard error.
void ShowErrorMessage(const std::string& caption, const std::string& message);

}  // namespace platform

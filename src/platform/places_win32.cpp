/*
 * Asks Windows for the same places, and copes with the different ways its calls report a buffer
 * too small. Results are narrowed to UTF-8, and no folder is created.
 */
#include <vector>

#include "platform/paths.h"
#include "platform/places.h"
#include "platform/wide_win32.h"

#include <knownfolders.h>
#include <shlobj.h>

namespace platform {

std::string TempFolder() {
  wchar_t buf[MAX_PATH + 2];
  // Returns the length without the terminator, or the size needed when the buffer is too small;
  // that and 0 leave the folder name empty.
  DWORD n = ::GetTempPathW(MAX_PATH + 1, buf);
  std::string dir = n == 0 || n > MAX_PATH + 1 ? std::string() : Narrow(std::wstring_view(buf, n));
  while (!dir.empty() && static_cast<unsigned char>(dir.back()) <= ' ') dir.pop_back();
  return IncludeTrailingDelimiter(dir);
}

std::string ProgramPath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // A cut-off name fills the whole buffer, so only a smaller count proves it complete; otherwise
    // the buffer doubles and the call is repeated.
    if (n < buf.size()) return Narrow(std::wstring_view(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

// The user's local application data; the caller adds the program's own
// folder, as it does below the state folder elsewhere.
std::string UserStateFolder() {
  wchar_t* known = nullptr;
  std::string folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)) && known)
    folder = Narrow(known);
  ::CoTaskMemFree(known);
  if (folder.empty()) {
    const DWORD need = ::GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    // The size includes the terminator, so 1 means the variable is set but empty.
    if (need > 1) {
      std::wstring value(need, L'\0');
      const DWORD got = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), need);
      // On success the count leaves out the terminator; one not below `need` means the value grew
      // between the calls.
      if (got > 0 && got < need) folder = Narrow(std::wstring_view(value.data(), got));
    }
  }
  return folder.empty() ? folder : IncludeTrailingDelimiter(folder);
}

}  // namespace platform

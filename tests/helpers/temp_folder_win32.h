// A fresh folder below the system's temporary folder for the Windows
// platform tests, named with backslashes and removed with everything in it
// also when its paths are longer than MAX_PATH; and files written there.
#pragma once

#include <filesystem>
#include <string>

#include "platform/places.h"
#include "platform/wide_win32.h"

namespace testhelpers {

class TWinTempFolder {
 public:
  TWinTempFolder() {
    for (unsigned n = ::GetCurrentProcessId();; ++n) {
      FPath = platform::TempFolder() + "sondrel-win-" + std::to_string(n) + "\\";
      if (::CreateDirectoryW(platform::Widen(FPath).c_str(), nullptr)) break;
    }
  }
  ~TWinTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(platform::ApiPath(FPath)), ignored);
  }
  TWinTempFolder(const TWinTempFolder&) = delete;
  TWinTempFolder& operator=(const TWinTempFolder&) = delete;

  const std::string& Path() const { return FPath; }  // with trailing '\'
  std::string File(const std::string& name) const { return FPath + name; }

 private:
  std::string FPath;
};

// Creates `path` with `content`; false when that fails.
inline bool WriteFileAt(const std::string& path, const std::string& content) {
  platform::THandle h(::CreateFileW(platform::ApiPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD put = 0;
  return h.Valid() &&
         ::WriteFile(h.Get(), content.data(), static_cast<DWORD>(content.size()), &put, nullptr) &&
         put == content.size();
}

}  // namespace testhelpers

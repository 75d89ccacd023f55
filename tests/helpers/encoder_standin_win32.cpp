#include "helpers/encoder_standin.h"
#include "helpers/files.h"
#include "platform/paths.h"
#include "platform/places.h"
#include "platform/wide_win32.h"

namespace testhelpers {

// The stand-in lies in the build's folder "standin", beside the test
// programs; it runs a script named as itself with ".sh".
void WriteEncoder(const std::string& path, const std::string& body) {
  const std::string standin =
      platform::ExtractFilePath(platform::ProgramPath()) + "standin\\ffmpeg.exe";
  ::CopyFileW(platform::ApiPath(standin).c_str(), platform::ApiPath(path).c_str(), FALSE);
  WriteText(platform::ChangeFileExt(path, ".sh"), "#!/bin/sh\n" + body);
}

// Wine's own mapping, as the stand-in uses it.
std::string ScriptPath(const std::string& path) {
  using TMap = char*(CDECL*)(const wchar_t*);
  auto map = reinterpret_cast<TMap>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (map == nullptr) return path;
  char* unix = map(platform::Widen(path).c_str());
  if (unix == nullptr) return path;
  std::string out = unix;
  ::HeapFree(::GetProcessHeap(), 0, unix);
  if (!path.empty() && path.back() == '\\' && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

}  // namespace testhelpers

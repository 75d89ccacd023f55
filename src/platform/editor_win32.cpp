/*
 * Gets a text file in front of the user, reusing an open editor window where it can. OpenInEditor
 * looks for such a window by its title; only when none is found does ChooseEditor read the
 * environment and the registry and let ChooseEditorIn decide: WordPad, then Notepad, then the
 * program associated with the file. The choice depends on the places passed in and on which files
 * exist, so it can be made for other places as well.
 */
#include <stdexcept>

#include "platform/editor.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/wide_win32.h"

#include <shellapi.h>

namespace platform {
namespace {

std::string Environment(const wchar_t* name) {
  // The first call counts the terminating zero, the second does not: for "C:\Windows" `need` is 11
  // and `got` 10. Should the value grow in between, `got` is the larger size now needed and the
  // result is empty.
  DWORD need = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (need == 0) return {};
  std::wstring value(need, L'\0');
  DWORD got = ::GetEnvironmentVariableW(name, value.data(), need);
  value.resize(got < need ? got : 0);
  return Narrow(value);
}

std::string WithDelimiter(const std::string& folder) { return IncludeTrailingDelimiter(folder); }

// The name itself (against the current folder), then each folder of the
// semicolon-separated list; the first existing file, or "".
std::string SearchAlong(const std::string& name, const std::string& folders) {
  if (FileExists(name)) return FullPath(name);
  size_t start = 0;
  // The last entry ends at the text's size, so `start` then passes it and the loop stops. For
  // "c:\a;d:" the folders are "c:\a" and "d:".
  while (start <= folders.size()) {
    size_t end = folders.find(';', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    if (!folder.empty()) {
      char last = folder.back();
      // A bare drive gets no backslash: "d:" gives "d:notepad.exe", which means the current folder
      // of that drive.
      std::string candidate = folder + (last == ':' || last == '\\' ? "" : "\\") + name;
      if (FileExists(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

// True for a 32-bit process on 64-bit Windows; a 64-bit process gets false. The function is looked
// up at run time, and a system without it counts as false.
bool IsWindows64() {
  using TIsWow64 = BOOL(WINAPI*)(HANDLE, PBOOL);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32");
  auto isWow64 = kernel ? reinterpret_cast<TIsWow64>(
                              reinterpret_cast<void*>(::GetProcAddress(kernel, "IsWow64Process")))
                        : nullptr;
  if (isWow64 == nullptr) return false;
  BOOL wow = FALSE;
  if (!isWow64(::GetCurrentProcess(), &wow))
    throw std::runtime_error("IsWindows64: bad process handle");
  return wow != FALSE;
}

std::string ProgramFilesDir() {
  // A 32-bit process would otherwise be led to the 32-bit view of the registry, which names the
  // other program folder.
  REGSAM access = KEY_READ | (IsWindows64() ? KEY_WOW64_64KEY : 0);
  HKEY key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                      access, &key) != ERROR_SUCCESS)
    return {};
  wchar_t buf[MAX_PATH + 1];
  // Registry text may come without its terminating zero, so one character is held back for it.
  // `size` counts bytes: at most 520 of the 522 are filled, and the zero then lands at index 260
  // at the latest.
  DWORD size = sizeof buf - sizeof(wchar_t);
  DWORD type = 0;
  std::string dir;
  if (::RegQueryValueExW(key, L"ProgramFilesDir", nullptr, &type, reinterpret_cast<BYTE*>(buf),
                         &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    buf[size / sizeof(wchar_t)] = L'\0';
    dir = Narrow(buf);
  }
  ::RegCloseKey(key);
  // Stays empty when nothing was found, which FindWordPad takes as no registered folder.
  return dir.empty() ? dir : WithDelimiter(dir);
}

std::string FindNotepad(const TEditorPlaces& places) {
  std::string n = WithDelimiter(places.SystemRoot) + "System32\\notepad.exe";
  return FileExists(n) ? n : SearchAlong("notepad.exe", places.PathVariable);
}

std::string FindWordPad(const TEditorPlaces& places) {
  std::string w = WithDelimiter(places.ProgramFiles) + "Windows NT\\Accessories\\wordpad.exe";
  if (FileExists(w)) return w;
  const std::string& registered = places.ProgramFilesDir;
  // The order of the list decides: the registered folders come last, with German and English
  // folder names, so a WordPad on the path wins over them.
  std::string folders = "c:\\Program Files (x86)\\Windows Nt\\Accessories\\;" + places.PathVariable;
  if (!registered.empty())
    for (const char* sub :
         {"Windows Nt\\Zubeh\xC3\xB6r\\", "Windows Nt\\Accessories\\", "Zubeh\xC3\xB6r\\"})
      folders += ";" + registered + sub;
  return SearchAlong("WordPad.exe", folders);
}

std::string InQuotes(const std::string& text) {
  return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
}

// Windows limits which process may change the foreground window, so two ways are tried in turn,
// and the result is read back from the system.
bool ToFront(HWND window) {
  // A minimized window would stay minimized even after becoming the foreground one.
  if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
  if (::GetForegroundWindow() == window) return true;
  DWORD own = ::GetWindowThreadProcessId(window, nullptr);
  DWORD front = ::GetWindowThreadProcessId(::GetForegroundWindow(), nullptr);
  bool done = false;
  // While the input of the two windows' threads is joined, the change of foreground may be
  // allowed; they are parted again straight after.
  if (::AttachThreadInput(own, front, TRUE)) {
    ::BringWindowToTop(window);
    ::SetForegroundWindow(window);
    ::AttachThreadInput(own, front, FALSE);
    done = ::GetForegroundWindow() == window;
  }
  if (!done) {
    // This timeout is a setting of the system, not of this process, so it is read first and put
    // back after the attempt. The new value travels in the pointer argument itself, which is why
    // null means 0.
    DWORD timeout = 0;
    ::SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    ::SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_SENDCHANGE);
    ::BringWindowToTop(window);
    ::SetForegroundWindow(window);
    ::SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(timeout)),
                            SPIF_SENDCHANGE);
  }
  return ::GetForegroundWindow() == window;
}

// True as soon as the window exists, even if it could not be brought forward; otherwise
// OpenInEditor would start a second editor on the file.
bool ActivateWindow(const std::string& title) {
  HWND window = ::FindWindowW(nullptr, Widen(title).c_str());
  if (window == nullptr) return false;
  ToFront(window);
  return true;
}

}  // namespace

TEditorCall ChooseEditor(const std::string& file) {
  TEditorPlaces places;
  places.SystemRoot = Environment(L"SystemRoot");
  places.ProgramFiles = Environment(L"ProgramFiles");
  places.PathVariable = Environment(L"path");
  places.ProgramFilesDir = ProgramFilesDir();
  return ChooseEditorIn(file, places);
}

TEditorCall ChooseEditorIn(const std::string& file, const TEditorPlaces& places) {
  std::string notepad = FindNotepad(places);
  std::string wordpad = FindWordPad(places);
  if (!wordpad.empty() && FileExists(wordpad)) return {InQuotes(wordpad), InQuotes(file)};
  if (!notepad.empty() && FileExists(notepad)) return {InQuotes(notepad), InQuotes(file)};
  return {"", InQuotes(file)};
}

// Titles carry the name without its folder: "d:\a\log.txt" is looked for as "log.txt - WordPad",
// and a log.txt from elsewhere matches too. "Editor" is Notepad's title on a German Windows, and
// the asterisk marks unsaved changes.
bool ShowInOpenEditor(const std::string& file) {
  std::string name = ExtractFileName(file);
  return ActivateWindow(name + " - WordPad") || ActivateWindow(name + " - Editor") ||
         ActivateWindow("*" + name + " - Editor");
}

bool OpenInEditor(const std::string& file) {
  if (!FileExists(file)) return false;
  if (ShowInOpenEditor(file)) return true;
  TEditorCall call = ChooseEditor(file);
  // Without a program, `Parameters` is just the file, which is then itself the thing to open.
  if (call.Program.empty()) {
    ::ShellExecuteW(nullptr, L"open", Widen(call.Parameters).c_str(), nullptr, nullptr,
                    SW_SHOWNORMAL);
  } else {
    ::ShellExecuteW(nullptr, L"open", Widen(call.Program).c_str(), Widen(call.Parameters).c_str(),
                    nullptr, SW_SHOWNORMAL);
  }
  return true;
}

}  // namespace platform
